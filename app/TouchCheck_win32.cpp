#include "app/TouchCheck_win32.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "base/Texts.h"
#include "base/WideText.h"
#include "input/TouchInjector.h"

namespace tavrel {
namespace {

constexpr wchar_t ClassName[] = L"TavrelTouchCheck";
// Posted by the watch when touches wait in the ring (once a batch: the ring says when).
constexpr UINT TouchesMessage = WM_APP + 1;
// Posted on a display change, after the main window has had the change and moved the target.
constexpr UINT RetargetMessage = WM_APP + 2;
constexpr UINT_PTR IdleTimer = 1;
constexpr int EndButtonId = 1;

constexpr COLORREF Background = RGB(16, 16, 24);
constexpr COLORREF Writing = RGB(235, 235, 235);
constexpr COLORREF Delivered = RGB(60, 220, 110);
constexpr COLORREF Failed = RGB(240, 70, 70);
constexpr COLORREF Older = RGB(90, 110, 100);
constexpr COLORREF ReportedLine = RGB(250, 200, 40);

// Queues each touch and rings the window; on the connection worker, never waiting for the
// user-interface thread.
class RingWatch final : public TouchWatch {
 public:
  explicit RingWatch(TouchRing& ring) : ring_(ring) {}
  void Attach(HWND window) { window_ = window; }
  void Touched(const TouchSeen& seen) override {
    if (ring_.Add(seen)) {
      if (HWND window = window_.load()) ::PostMessageW(window, TouchesMessage, 0, 0);
    }
  }

 private:
  TouchRing& ring_;
  std::atomic<HWND> window_{nullptr};
};

HFONT MessageFont(int height, int weight) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font = {};
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) font = metrics.lfMessageFont;
  font.lfHeight = -height;
  font.lfWidth = 0;
  font.lfWeight = weight;
  font.lfQuality = CLEARTYPE_QUALITY;
  return ::CreateFontIndirectW(&font);
}

class CheckWindow {
 public:
  explicit CheckWindow(TouchCheckLink& link)
      : link_(link),
        target_(link.TouchTargetInUse()),
        idle_(link.CheckTicks().ToMs(TouchCheckIdleTicks), static_cast<std::int64_t>(::GetTickCount64())) {}
  ~CheckWindow() {
    for (HFONT font : {textFont_, titleFont_, buttonFont_})
      if (font) ::DeleteObject(font);
  }
  CheckWindow(const CheckWindow&) = delete;
  CheckWindow& operator=(const CheckWindow&) = delete;

  TouchCheckResult Run(HWND owner);
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Finish(TouchCheckEnd end) {
    if (!ended_) end_ = end;
    ended_ = true;
  }
  void TakeTouches();
  void OnTimer();
  void OnRetarget();
  void MakeFonts(int clientHeight);
  void PlaceEndButton();
  void Paint(HDC dc, const RECT& client);
  void DrawTexts(HDC dc, const RECT& client);
  void DrawTouches(HDC dc, const RECT& client);

  TouchCheckLink& link_;
  TouchTarget target_;
  TouchRing ring_;
  RingWatch watch_{ring_};
  TouchRing::Snapshot shown_;
  IdleEnd idle_;
  HWND hwnd_ = nullptr;
  HWND endButton_ = nullptr;
  HFONT textFont_ = nullptr;
  HFONT titleFont_ = nullptr;
  HFONT buttonFont_ = nullptr;
  bool ended_ = false;
  TouchCheckEnd end_ = TouchCheckEnd::Closed;
};

bool RegisterCheckClass(HINSTANCE instance, WNDPROC windowProc) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = ClassName;
  return ::RegisterClassExW(&windowClass) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

TouchCheckResult CheckWindow::Run(HWND owner) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  TouchCheckResult result;
  if (!RegisterCheckClass(instance, &CheckWindow::WindowProc)) return result;
  const MonitorRect& r = target_.rect;
  hwnd_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, ClassName, Widen(Text(TextId::TouchCheckTitle)).c_str(),
                            WS_POPUP | WS_CLIPCHILDREN, r.left, r.top, r.right - r.left, r.bottom - r.top, owner,
                            nullptr, instance, this);
  if (!hwnd_) return result;
  MakeFonts(r.bottom - r.top);
  endButton_ = ::CreateWindowExW(0, L"BUTTON", Widen(Text(TextId::TouchCheckEnd)).c_str(),
                                 WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(EndButtonId)), instance, nullptr);
  ::SendMessageW(endButton_, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);
  PlaceEndButton();

  // EnableWindow answers whether the window was disabled before.
  const bool ownerEnabled = owner && !::EnableWindow(owner, FALSE);
  watch_.Attach(hwnd_);
  link_.SetTouchWatch(&watch_);
  ::ShowWindow(hwnd_, SW_SHOW);
  ::SetForegroundWindow(hwnd_);
  ::SetFocus(hwnd_);
  ::SetTimer(hwnd_, IdleTimer, static_cast<UINT>(std::max(1, link_.CheckTicks().ms)), nullptr);

  MSG message;
  while (!ended_) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {  // the thread is asked to end: so is whoever runs the loop around this one
      ::PostQuitMessage(static_cast<int>(message.wParam));
      Finish(TouchCheckEnd::Closed);
      break;
    }
    if (got == -1) break;
    // Esc wherever the focus is in this window, the end button included.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
        (message.hwnd == hwnd_ || ::IsChild(hwnd_, message.hwnd))) {
      Finish(TouchCheckEnd::Escape);
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  // No call of the watch after this; then the counts are complete.
  link_.SetTouchWatch(nullptr);
  watch_.Attach(nullptr);
  ::KillTimer(hwnd_, IdleTimer);
  const TouchRing::Snapshot last = ring_.Read();
  result = {end_, last.seen, last.undelivered};
  // The owner first, so that Windows activates it rather than another program's window.
  if (ownerEnabled) ::EnableWindow(owner, TRUE);
  ::DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  return result;
}

LRESULT CALLBACK CheckWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<CheckWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<CheckWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || !self->hwnd_) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT CheckWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TouchesMessage: TakeTouches(); return 0;
    case WM_TIMER:
      if (wParam == IdleTimer) OnTimer();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == EndButtonId) Finish(TouchCheckEnd::EndButton);
      return 0;
    case WM_CLOSE: Finish(TouchCheckEnd::Closed); return 0;
    case WM_DISPLAYCHANGE: ::PostMessageW(hwnd_, RetargetMessage, 0, 0); return 0;
    case RetargetMessage: OnRetarget(); return 0;
    case WM_SIZE: PlaceEndButton(); return 0;
    case WM_ERASEBKGND: return 1;  // all painted at once, off screen
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(hwnd_, &paint);
      RECT client;
      ::GetClientRect(hwnd_, &client);
      Paint(dc, client);
      ::EndPaint(hwnd_, &paint);
      return 0;
    }
  }
  return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

void CheckWindow::TakeTouches() {
  TouchRing::Snapshot now = ring_.Read();
  if (now.seen == shown_.seen) return;
  shown_ = now;
  idle_.Touched(static_cast<std::int64_t>(::GetTickCount64()));
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CheckWindow::OnTimer() {
  TakeTouches();  // also what a lost post left waiting
  if (idle_.Over(static_cast<std::int64_t>(::GetTickCount64()))) Finish(TouchCheckEnd::Idle);
}

// The target follows its monitor when the displays change: so does the window.
void CheckWindow::OnRetarget() {
  target_ = link_.TouchTargetInUse();
  const MonitorRect& r = target_.rect;
  ::SetWindowPos(hwnd_, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CheckWindow::MakeFonts(int clientHeight) {
  const int text = std::max(14, clientHeight / 32);
  textFont_ = MessageFont(text, FW_NORMAL);
  titleFont_ = MessageFont(text * 3 / 2, FW_BOLD);
  buttonFont_ = MessageFont(std::max(18, clientHeight / 18), FW_BOLD);
}

// Large enough to hit with a finger, in the lower right corner.
void CheckWindow::PlaceEndButton() {
  if (!endButton_) return;
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int width = std::max(160, static_cast<int>(client.right / 5));
  const int height = std::max(64, static_cast<int>(client.bottom / 8));
  const int margin = std::max(8, static_cast<int>(client.bottom / 30));
  ::MoveWindow(endButton_, client.right - width - margin, client.bottom - height - margin, width, height, TRUE);
}

void CheckWindow::Paint(HDC dc, const RECT& client) {
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, client.right, client.bottom);
  if (!memory || !bitmap) {
    if (bitmap) ::DeleteObject(bitmap);
    if (memory) ::DeleteDC(memory);
    return;
  }
  HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
  HBRUSH background = ::CreateSolidBrush(Background);
  ::FillRect(memory, &client, background);
  ::DeleteObject(background);
  DrawTouches(memory, client);
  DrawTexts(memory, client);
  ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

void CheckWindow::DrawTexts(HDC dc, const RECT& client) {
  const int margin = std::max(8, static_cast<int>(client.bottom / 30));
  RECT area = {margin, margin, client.right - margin, client.bottom - margin};
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, Writing);
  HGDIOBJ oldFont = ::SelectObject(dc, titleFont_);
  auto line = [&](const std::string& text) {
    const std::wstring wide = Widen(text);
    RECT measure = area;
    const int height = ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &measure,
                                   DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area, DT_WORDBREAK | DT_NOPREFIX);
    area.top += height + margin / 2;
  };
  line(std::string(Text(TextId::TouchCheckTitle)));
  ::SelectObject(dc, textFont_);

  const MonitorRect& r = target_.rect;
  const std::string device = target_.device.empty() ? std::string(Text(TextId::TouchCheckNoMonitor)) : target_.device;
  const std::string scale = target_.scalePercent > 0 ? std::to_string(target_.scalePercent) + "%"
                                                     : std::string(Text(TextId::TouchCheckScaleUnknown));
  line(FormatText(TextId::TouchCheckMapping, device.c_str(), static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top), scale.c_str(),
                  static_cast<int>(shown_.seen)));
  if (shown_.undelivered > 0) {
    ::SetTextColor(dc, Failed);
    line(FormatText(TextId::TouchCheckUndelivered, static_cast<int>(shown_.undelivered)));
    ::SetTextColor(dc, Writing);
  }
  line(std::string(Text(TextId::TouchCheckInstruction)));
  ::SelectObject(dc, oldFont);
}

// Each recent touch: a line from where the car unit reported it to a cross where it was
// injected, labelled with its contact number. The latest of each contact stands out.
void CheckWindow::DrawTouches(HDC dc, const RECT& client) {
  const int arm = std::max(12, static_cast<int>(client.bottom / 24));
  const int thick = std::max(2, static_cast<int>(client.bottom / 240));
  HGDIOBJ oldFont = ::SelectObject(dc, textFont_);
  HGDIOBJ oldPen = ::GetCurrentObject(dc, OBJ_PEN);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));  // rings, not discs
  ::SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < shown_.size; ++i) {
    const TouchSeen& touch = shown_.touches[i];
    bool latest = true;
    for (int later = i + 1; later < shown_.size; ++later)
      if (shown_.touches[later].pointerId == touch.pointerId) latest = false;
    const ClientPoint at = InjectedToClient(touch.injected, target_.rect);
    const COLORREF colour = !latest ? Older : touch.delivered ? Delivered : Failed;

    if (touch.reported) {
      const ClientPoint from = ReportedToClient(*touch.reported, client.right, client.bottom);
      HPEN linePen = ::CreatePen(PS_SOLID, 1, latest ? ReportedLine : Older);
      ::SelectObject(dc, linePen);
      ::MoveToEx(dc, from.x, from.y, nullptr);
      ::LineTo(dc, at.x, at.y);
      ::Ellipse(dc, from.x - 3, from.y - 3, from.x + 4, from.y + 4);
      ::SelectObject(dc, oldPen);
      ::DeleteObject(linePen);
    }
    HPEN crossPen = ::CreatePen(PS_SOLID, latest ? thick * 2 : thick, colour);
    ::SelectObject(dc, crossPen);
    const int size = latest ? arm : arm / 2;
    ::MoveToEx(dc, at.x - size, at.y, nullptr);
    ::LineTo(dc, at.x + size + 1, at.y);
    ::MoveToEx(dc, at.x, at.y - size, nullptr);
    ::LineTo(dc, at.x, at.y + size + 1);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(crossPen);
    if (latest) {
      const std::wstring label = std::to_wstring(touch.pointerId);
      ::SetTextColor(dc, colour);
      ::TextOutW(dc, at.x + arm / 3, at.y + arm / 3, label.c_str(), static_cast<int>(label.size()));
    }
  }
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldFont);
}

}  // namespace

TouchCheckResult RunTouchCheck(HWND owner, TouchCheckLink& link) {
  CheckWindow window(link);
  return window.Run(owner);
}

}  // namespace tavrel
