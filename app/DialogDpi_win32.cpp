#include "app/DialogDpi_win32.h"

namespace tavrel {
namespace {

bool WindowsScalesDialog(HWND window) {
  using Context = HANDLE;
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  auto contextOf = reinterpret_cast<Context(WINAPI*)(HWND)>(
      reinterpret_cast<void*>(::GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
  auto equal = reinterpret_cast<BOOL(WINAPI*)(Context, Context)>(
      reinterpret_cast<void*>(::GetProcAddress(user32, "AreDpiAwarenessContextsEqual")));
  const auto perMonitorV2 = reinterpret_cast<Context>(static_cast<INT_PTR>(-4));
  return contextOf && equal && equal(contextOf(window), perMonitorV2);
}

}  // namespace

DialogDpi::~DialogDpi() {
  if (font_) ::DeleteObject(font_);
}

void DialogDpi::Start(HWND dialog) {
  dialog_ = dialog;
  HDC screen = ::GetDC(nullptr);
  dpi_ = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
}

bool DialogDpi::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, int& before, int& after) {
  if (message != WM_DPICHANGED || !dialog_ || WindowsScalesDialog(dialog_)) return false;
  const int dpi = HIWORD(wParam);
  const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
  before = after = dpi_;
  if (dpi <= 0 || dpi == dpi_) return true;
  HFONT current = reinterpret_cast<HFONT>(::SendMessageW(dialog_, WM_GETFONT, 0, 0));
  LOGFONTW font = {};
  if (current && ::GetObjectW(current, sizeof font, &font)) {
    font.lfHeight = ::MulDiv(font.lfHeight, dpi, dpi_);
    if (HFONT scaled = ::CreateFontIndirectW(&font)) {
      if (font_) ::DeleteObject(font_);
      font_ = scaled;
    }
  }
  for (HWND child = ::GetWindow(dialog_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(child, nullptr, ::MulDiv(r.left, dpi, dpi_), ::MulDiv(r.top, dpi, dpi_),
                   ::MulDiv(r.right - r.left, dpi, dpi_), ::MulDiv(r.bottom - r.top, dpi, dpi_),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (font_) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
  if (font_) ::SendMessageW(dialog_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  after = dpi;
  dpi_ = dpi;
  ::SetWindowPos(dialog_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

}  // namespace tavrel
