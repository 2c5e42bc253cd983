// winprobe: finds Tavrel's main window and works it the way a user or the shell would, for
// tests. Runs its commands in order and prints one line per answer (UTF-8, with tab, CR, LF
// and backslash written as \t \r \n \\). Ends with 1 at the first command that fails.
// A control ID is a number or a name: carUnitLine, hostLine, linkLine, detailText,
// resumeButton, savePositionButton, openIniButton, okButton, cancelButton.
//
//   wait-window SECONDS      wait until the main window exists
//   wait-gone SECONDS        wait until it no longer exists
//   quit SECONDS             end Tavrel as a user does: wait for the main window, close it,
//                            press OK in a message box that stands in the way and Yes in the
//                            quit prompt; prints "closed" once the window is gone
//   text ID                  the text of control ID
//   texts                    the main window's caption and every control's text, a line each
//   wait-text ID TEXT SECS   wait until control ID shows TEXT (escaped as printed; a TEXT
//                            ending in * matches every text that starts with the rest)
//   visible [ID]             1 or 0: the main window, or control ID
//   click ID                 press button ID (WM_COMMAND, BN_CLICKED)
//   close                    WM_CLOSE to the main window
//   answer yes|no|cancel SECONDS
//                            wait for the quit prompt, print its text, press the button
//   tray left|right          the notification-area callback with that button pressed
//   tray-icon                1 when the shell holds the window's icon (id 1), else 0
//   tray-drop                take the window's icon out of the notification area, as a
//                            shell that restarts loses it; 1 when there was one
//   taskbar-created          the shell's "TaskbarCreated" message to the window, as a
//                            restarted shell broadcasts it
//   power-resume             WM_POWERBROADCAST PBT_APMRESUMEAUTOMATIC to the window, as
//                            Windows sends it after every sleep or hibernation
//   display-change           WM_DISPLAYCHANGE to the window, as after a change of displays
//   message-id NAME          the registered window message NAME, in hex; needs no window
//   key enter|esc            press and release the key in the window's focused control
//   rect                     left top right bottom of the main window
//   menu-rect SECONDS        wait for an open pop-up menu; its rectangle
//   screen                   width and height of the primary screen
//   move X Y                 move the main window there (size unchanged)
//   minimize | restore       the system menu's Minimize and Restore
//   menu-checks SECONDS N    wait for an open pop-up menu of N items (no separators); one
//                            line per item: 1 when a check mark shows beside it, else 0
//   menu-close               close the open pop-up menu without picking an item
//   menu-choose [N]          pick item N (from 1; the first when not given) of the open
//                            pop-up menu
//   about SECONDS            open the About box from the system menu, print its caption
//                            and texts, and close it with OK
//   about-open SECONDS       open the About box and leave it open; prints "about"
//   prompt-open SECONDS      ask to close the main window and leave the quit prompt open;
//                            prints "prompt"
//   end-session closeapp|logoff  WM_QUERYENDSESSION to the main window, as Restart Manager
//                            (ENDSESSION_CLOSEAPP) or a log-off sends it; prints its answer;
//                            then WM_ENDSESSION with TRUE
//   hold-mutex NAME          make the named mutex and hold it until the probe ends, as a
//                            copy of Tavrel elsewhere would; prints "held"
//   msgbox SECONDS           wait for a message box owned by the main window with an OK
//                            button, print its caption and text, and press OK
//   lone-msgbox SECONDS      the same for a message box of no window, captioned Tavrel (the
//                            command line's messages); needs no main window
//   manifest EXE             the manifest resource of a program file, as it stands; needs no
//                            main window
//   dpi                      the main window's DPI awareness (0 unaware, 1 system, 2 per
//                            monitor), 1 when it is per-monitor v2 else 0, and its DPI; "-"
//                            for what Wine does not tell
//   sleep MS
//
// The settings window ("Tavrel の設定", "Tavrel settings"), which needs no main window; its control IDs also by
// name: comm1Box, comm2Box, menuBox, backBox, leftBox, noticeText, restartButton, okButton,
// cancelButton, diagLogBox, languageBox:
//   settings-wait SECONDS    wait until it is open; prints its caption
//   settings-texts           its caption and every control's text, a line each
//   settings-gone SECONDS    wait until it is closed
//   settings-items ID        the items of drop-down box ID, one line each
//   settings-text ID         the text of control ID
//   settings-set ID TEXT     set the text of control ID
//   settings-select ID N     select item N (from 0) of drop-down box ID
//   settings-click ID        press button ID
//   settings-check ID 0|1    clear or set check box ID
//   settings-visible ID      1 or 0: control ID is visible
//   settings-msgbox SECS yes|no|ok
//                            wait for a message box over the settings window, print its text
//                            and press the button
//   settings-chord ID KEYS   give box ID the focus and press KEYS as a user would (SendInput):
//                            ctrl, alt and shift joined by '+' and a virtual key in decimal
//                            last ("ctrl+alt+121" for Ctrl+Alt+F10)
//   settings-rect            left top right bottom of the settings window
//   settings-hwnd ID         the window handle of box ID, in hex
//   settings-default ID      1 when button ID is the default button (Enter), else 0
//   settings-size ID         width and height of control ID
//   settings-dpi ID DPI      WM_DPICHANGED for that DPI, as after a move to such a monitor,
//                            with the window's rectangle grown from 96 DPI; prints it (ID:
//                            any control, unused)
//
// The check window ("Tavrel の診断", "Tavrel check"), which needs no main window either, takes the
// same commands with check- in place of settings- (check-wait, check-gone, check-text,
// check-click, check-visible, check-rect, check-default, check-size, check-texts), its control
// IDs also by name: checkList, checkStatus, checkDetail, runButton, copyButton, touchButton,
// logFolderButton, cancelButton (Close); and besides:
//   check-done SECONDS       wait until a run has ended (the run button enabled); prints the
//                            status line
//   check-rows               the list's rows, one line each as the report has them:
//                            "MARK ID: TEXT"
//   check-enabled ID         1 or 0: control ID is enabled
//   check-key enter|esc      press and release the key in the window's focused control
//   check-focus              the ID of the control with the focus (0 for none)
//   check-press ID           press button ID and return once the window has handled it
// (settings-enabled, settings-key, settings-focus and settings-press work as well.)
//   window-titles            the captions of the visible top-level windows, one line each;
//                            needs no main window
//   clipboard                the clipboard's text (CF_UNICODETEXT), escaped; needs no window
//   clipboard-clear          empties the clipboard
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <io.h>
#include <shellapi.h>

#include "base/WideText.h"
#include "res/resource.h"

using tavrel::Narrow;

namespace {

constexpr UINT TrayCallbackMessage = 0x2020;

constexpr struct {
  const wchar_t* name;
  int id;
} controlNames[] = {
    {L"carUnitLine", IDC_CAR_UNIT_LINE}, {L"hostLine", IDC_HOST_LINE},
    {L"linkLine", IDC_LINK_LINE},        {L"detailText", IDC_DETAIL_TEXT},
    {L"resumeButton", IDC_RESUME_WAIT},  {L"savePositionButton", IDC_SAVE_POSITION},
    {L"openIniButton", IDC_OPEN_INI},    {L"okButton", IDOK},
    {L"cancelButton", IDCANCEL},         {L"comm1Box", IDC_SET_COMM1},
    {L"comm2Box", IDC_SET_COMM2},        {L"menuBox", IDC_SET_MENU_BTN},
    {L"backBox", IDC_SET_BACK_BTN},      {L"leftBox", IDC_SET_LEFT},
    {L"noticeText", IDC_SET_NOTICE},     {L"restartButton", IDC_SET_RESTART},
    {L"diagLogBox", IDC_SET_DIAG_LOG},   {L"udpPortBox", IDC_SET_UDP_PORT},
    {L"languageBox", IDC_SET_LANGUAGE},  {L"checkList", IDC_CHECK_LIST},
    {L"checkStatus", IDC_CHECK_STATUS},  {L"checkDetail", IDC_CHECK_DETAIL},
    {L"runButton", IDC_CHECK_RUN},       {L"copyButton", IDC_CHECK_COPY},
    {L"touchButton", IDC_CHECK_TOUCH},   {L"logFolderButton", IDC_CHECK_LOG_FOLDER},
};

// A control's id from its number or its name; 0 for neither.
int ControlId(const std::wstring& text) {
  for (const auto& c : controlNames)
    if (text == c.name) return c.id;
  wchar_t* end = nullptr;
  long id = std::wcstol(text.c_str(), &end, 10);
  return !text.empty() && *end == L'\0' && id > 0 ? static_cast<int>(id) : 0;
}

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Escaped(const std::wstring& text) {
  std::string out;
  for (char c : Narrow(text)) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

std::wstring Text(HWND window) {
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The main dialog: a dialog captioned exactly "Tavrel" that holds controls 1004 and 1005.
// Window searches by title ignore case, so the quit prompt (captioned "tavrel") must be told
// apart. The dialog exists before its controls do, and they are made in template order with
// 1005 last: only once it is there can every control be asked for.
HWND FindMainWindow() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND w, LPARAM out) -> BOOL {
        if (ClassName(w) == L"#32770" && Text(w) == L"Tavrel" && ::GetDlgItem(w, 1004) && ::GetDlgItem(w, 1005)) {
          *reinterpret_cast<HWND*>(out) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A visible dialog with one of two captions (Japanese, English) whose last control exists.
HWND FindDialog(const wchar_t* japanese, const wchar_t* english) {
  struct Search {
    const wchar_t* japanese;
    const wchar_t* english;
    HWND found;
  } search{japanese, english, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM out) -> BOOL {
        auto* s = reinterpret_cast<Search*>(out);
        if (ClassName(w) == L"#32770" && (Text(w) == s->japanese || Text(w) == s->english) &&
            ::GetDlgItem(w, IDCANCEL) && ::IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The settings window ("Tavrel の設定", "Tavrel settings") and the check window ("Tavrel の診断",
// "Tavrel check").
HWND FindSettingsWindow() { return FindDialog(L"Tavrel の設定", L"Tavrel settings"); }
HWND FindCheckWindow() { return FindDialog(L"Tavrel の診断", L"Tavrel check"); }

// Prints each row of another process's list view as "MARK ID: TEXT" (the report's form): the
// item and its text buffer are made in that process, where the list view reads and writes them.
bool PrintListRows(HWND list) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(list, &pid);
  HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  constexpr int chars = 1024;
  auto* remote = static_cast<char*>(
      ::VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + chars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
  bool ok = remote != nullptr;
  const int rows = ok ? static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
  for (int row = 0; ok && row < rows; row++) {
    std::wstring cells[3];
    for (int column = 0; ok && column < 3; column++) {
      LVITEMW item = {};
      item.iSubItem = column;
      item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
      item.cchTextMax = chars;
      wchar_t text[chars] = {};
      ok = ::WriteProcessMemory(process, remote, &item, sizeof item, nullptr) &&
           ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote)) >= 0 &&
           ::ReadProcessMemory(process, remote + sizeof(LVITEMW), text, sizeof text - sizeof(wchar_t), nullptr);
      cells[column] = text;
    }
    if (ok) PrintLine(Escaped(cells[0] + L" " + cells[1] + L": " + cells[2]));
  }
  if (remote) ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  ::CloseHandle(process);
  return ok;
}

// Presses a chord in a control of another process: the focus is set from that process's input
// state (joined for the moment), then the keys go through SendInput as typed.
bool PressChord(HWND dialog, HWND box, const std::wstring& keys) {
  std::vector<WORD> held;
  std::size_t start = 0;
  WORD key = 0;
  for (;;) {
    std::size_t plus = keys.find(L'+', start);
    std::wstring part = keys.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start);
    if (plus == std::wstring::npos) {
      key = static_cast<WORD>(std::wcstol(part.c_str(), nullptr, 10));
      break;
    }
    held.push_back(part == L"ctrl" ? VK_CONTROL : part == L"alt" ? VK_MENU : VK_SHIFT);
    start = plus + 1;
  }
  if (key == 0) return false;
  DWORD target = ::GetWindowThreadProcessId(dialog, nullptr);
  DWORD self = ::GetCurrentThreadId();
  ::AttachThreadInput(self, target, TRUE);
  ::SetForegroundWindow(dialog);
  ::SetFocus(box);
  ::AttachThreadInput(self, target, FALSE);
  ::Sleep(300);
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, DWORD flags) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
    inputs.push_back(in);
  };
  for (WORD vk : held) add(vk, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  for (auto it = held.rbegin(); it != held.rend(); ++it) add(*it, KEYEVENTF_KEYUP);
  return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// A message box of no owner, captioned "Tavrel", with an OK button.
HWND FindLoneMessageBox() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND w, LPARAM out) -> BOOL {
        if (ClassName(w) == L"#32770" && Text(w) == L"Tavrel" && !::GetWindow(w, GW_OWNER) && ::GetDlgItem(w, IDOK) &&
            ::IsWindowVisible(w)) {
          *reinterpret_cast<HWND*>(out) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A dialog owned by the main window that holds the given button: the quit prompt (IDYES),
// the version message and the About box (IDOK).
HWND FindOwnedDialog(HWND main, int buttonId) {
  struct Search {
    HWND owner;
    int button;
    HWND found;
  } search{main, buttonId, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (w != s->owner && ClassName(w) == L"#32770" && ::GetWindow(w, GW_OWNER) == s->owner &&
            ::GetDlgItem(w, s->button) && ::IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Press(HWND dialog, int button) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, button)));
}

// Prints a dialog's caption and the texts of its static controls, then presses the button.
void PrintDialogAndPress(HWND dialog, int button) {
  PrintLine(Escaped(Text(dialog)));
  std::wstring body;
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM out) -> BOOL {
        auto* text = reinterpret_cast<std::wstring*>(out);
        bool icon = (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (ClassName(child) == L"Static" && !icon && ::GetWindowTextLengthW(child) > 0) {
          if (!text->empty()) *text += L" | ";
          *text += Text(child);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&body));
  PrintLine(Escaped(body));
  Press(dialog, button);
}

HWND FindOpenMenu() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND w, LPARAM out) -> BOOL {
        if (ClassName(w) == L"#32768" && ::IsWindowVisible(w)) {
          *reinterpret_cast<HWND*>(out) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Whether each of the open menu's items shows a check mark, read from the screen: another
// process cannot read a menu's items under Wine. The items share the menu's height evenly;
// a mark is any ink in the check-mark column left of the texts.
std::vector<bool> MenuChecks(HWND menu, int items) {
  RECT r;
  ::GetWindowRect(menu, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = ::GetDC(nullptr);
  HDC copy = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = ::SelectObject(copy, bitmap);
  ::BitBlt(copy, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  int border = ::GetSystemMetrics(SM_CXEDGE) + 1;
  int column = border + ::GetSystemMetrics(SM_CXMENUCHECK) + 1;
  int itemHeight = (height - 2 * border) / items;
  std::vector<bool> checks;
  for (int item = 0; item < items; item++) {
    int top = border + item * itemHeight;
    COLORREF background = ::GetPixel(copy, width - border - 2, top + itemHeight / 2);
    int ink = 0;
    for (int y = top + 1; y < top + itemHeight - 1; y++)
      for (int x = border; x < column; x++) ink += ::GetPixel(copy, x, y) != background;
    checks.push_back(ink >= 3);
  }
  ::SelectObject(copy, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(copy);
  ::ReleaseDC(nullptr, screen);
  return checks;
}

template <typename F>
bool WaitFor(double seconds, F ready) {
  DWORD deadline = ::GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    if (ready()) return true;
    if (static_cast<LONG>(::GetTickCount() - deadline) >= 0) return false;
    ::Sleep(50);
  }
}

std::string RectText(const RECT& r) {
  char line[80];
  std::snprintf(line, sizeof line, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
  return line;
}

// WM_CLOSE, then OK for a message box in the way and Yes for the quit prompt, until the window
// is gone or the time is up.
bool Quit(HWND main, double seconds) {
  bool closePosted = false;
  return WaitFor(seconds, [&] {
    if (!::IsWindow(main)) return true;
    if (HWND prompt = FindOwnedDialog(main, IDYES)) {
      if (closePosted) Press(prompt, IDYES);
    } else if (HWND box = FindOwnedDialog(main, IDOK)) {
      Press(box, IDOK);
    } else if (!closePosted) {
      ::PostMessageW(main, WM_CLOSE, 0, 0);
      closePosted = true;
    }
    ::Sleep(150);
    return !::IsWindow(main);
  });
}

// The manifest (RT_MANIFEST 1) of a program file, read without running it.
bool ReadManifest(const std::wstring& path, std::string& manifest) {
  HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return false;
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  const void* bytes = info ? ::LockResource(::LoadResource(module, info)) : nullptr;
  if (bytes) manifest.assign(static_cast<const char*>(bytes), ::SizeofResource(module, info));
  ::FreeLibrary(module);
  return bytes != nullptr;
}

// The DPI functions of Windows 10 1607 and later, bound at run time (the headers declare them
// for newer Windows versions than the program's).
using DpiContext = HANDLE;
const DpiContext PerMonitorV2Context = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-4));
template <typename F>
F User32Function(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

// The main window's awareness, whether it is per-monitor v2, and its DPI. Whether a context is
// v2 can only be told where Wine keeps v2 apart: this thread was set to v2 at the start, and a
// Wine that reports it as plain per-monitor cannot tell for the window either.
std::string DpiText(HWND window) {
  auto windowContext = User32Function<DpiContext(WINAPI*)(HWND)>("GetWindowDpiAwarenessContext");
  auto threadContext = User32Function<DpiContext(WINAPI*)()>("GetThreadDpiAwarenessContext");
  auto awarenessOf = User32Function<int(WINAPI*)(DpiContext)>("GetAwarenessFromDpiAwarenessContext");
  auto equal = User32Function<BOOL(WINAPI*)(DpiContext, DpiContext)>("AreDpiAwarenessContextsEqual");
  auto dpiFor = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  DpiContext context = windowContext ? windowContext(window) : nullptr;
  std::string awareness = context && awarenessOf ? std::to_string(awarenessOf(context)) : "-";
  bool tellsV2 = context && equal && threadContext && equal(threadContext(), PerMonitorV2Context);
  std::string v2 = tellsV2 ? (equal(context, PerMonitorV2Context) ? "1" : "0") : "-";
  std::string dpi = dpiFor ? std::to_string(dpiFor(window)) : "-";
  return awareness + " " + v2 + " " + dpi;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "winprobe: %s\n", why.c_str());
  std::fflush(stderr);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // LF line ends, as the shell reads them
  // Rectangles in physical pixels, as the program (per-monitor aware) has them, whatever the
  // prefix's DPI.
  if (auto setContext = User32Function<DpiContext(WINAPI*)(DpiContext)>("SetThreadDpiAwarenessContext"))
    setContext(PerMonitorV2Context);
  int i = 1;
  auto next = [&]() -> std::wstring { return i < argc ? argv[i++] : L""; };
  auto number = [&]() { return std::wcstod(next().c_str(), nullptr); };
  auto control = [&](HWND window) { return ::GetDlgItem(window, ControlId(next())); };
  auto main = [] { return FindMainWindow(); };

  while (i < argc) {
    std::wstring command = next();
    if (command == L"wait-window") {
      if (!WaitFor(number(), [&] { return main() != nullptr; })) return Fail("no main window");
      PrintLine("window");
    } else if (command == L"wait-gone") {
      if (!WaitFor(number(), [&] { return main() == nullptr; })) return Fail("main window still there");
      PrintLine("gone");
    } else if (command == L"quit") {
      DWORD start = ::GetTickCount();
      double seconds = number();
      HWND window = nullptr;
      if (!WaitFor(seconds, [&] { return (window = main()) != nullptr; })) return Fail("no main window");
      double left = seconds - (::GetTickCount() - start) / 1000.0;
      if (!Quit(window, left > 0 ? left : 0)) return Fail("the main window would not close");
      PrintLine("closed");
    } else if (command == L"sleep") {
      ::Sleep(static_cast<DWORD>(number()));
    } else if (command == L"window-titles") {
      // The captions of the visible top-level windows, one line each; needs no main window.
      ::EnumWindows(
          [](HWND w, LPARAM) -> BOOL {
            if (::IsWindowVisible(w) && ::GetWindowTextLengthW(w) > 0) PrintLine(Escaped(Text(w)));
            return TRUE;
          },
          0);
    } else if (command == L"clipboard") {
      // The clipboard's text (CF_UNICODETEXT), escaped; needs no window.
      std::wstring text;
      if (!::OpenClipboard(nullptr)) return Fail("the clipboard could not be opened");
      if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
          text = chars;
          ::GlobalUnlock(data);
        }
      }
      ::CloseClipboard();
      PrintLine(Escaped(text));
    } else if (command == L"clipboard-clear") {
      if (!::OpenClipboard(nullptr)) return Fail("the clipboard could not be opened");
      ::EmptyClipboard();
      ::CloseClipboard();
    } else if (command == L"message-id") {
      char id[16];
      std::snprintf(id, sizeof id, "%x", ::RegisterWindowMessageW(next().c_str()));
      PrintLine(id);
    } else if (command == L"hold-mutex") {
      if (!::CreateMutexW(nullptr, FALSE, next().c_str())) return Fail("no mutex");
      PrintLine("held");  // the handle stays open until the probe ends
    } else if (command == L"screen") {
      PrintLine(std::to_string(::GetSystemMetrics(SM_CXSCREEN)) + " " +
                std::to_string(::GetSystemMetrics(SM_CYSCREEN)));
    } else if (command == L"lone-msgbox") {
      HWND box = nullptr;
      if (!WaitFor(number(), [&] { return (box = FindLoneMessageBox()) != nullptr; })) return Fail("no message box");
      PrintDialogAndPress(box, IDOK);
    } else if (command == L"manifest") {
      std::string manifest;
      if (!ReadManifest(next(), manifest)) return Fail("no manifest resource");
      PrintLine(manifest);
    } else if (command == L"menu-checks") {
      HWND menu = nullptr;
      double seconds = number();
      int items = static_cast<int>(number());
      if (!WaitFor(seconds, [&] { return (menu = FindOpenMenu()) != nullptr; })) return Fail("no open menu");
      if (items <= 0) return Fail("no item count");
      ::Sleep(300);  // drawn
      for (bool checked : MenuChecks(menu, items)) PrintLine(checked ? "1" : "0");
    } else if (command.starts_with(L"settings-") || command.starts_with(L"check-")) {
      // The same commands for both windows, the check window's own ones besides.
      const bool check = command.starts_with(L"check-");
      const std::wstring sub = command.substr(check ? 6 : 9);
      auto find = check ? FindCheckWindow : FindSettingsWindow;
      const char* name = check ? "check window" : "settings window";
      HWND settings = nullptr;
      if (sub == L"wait") {
        if (!WaitFor(number(), [&] { return (settings = find()) != nullptr; })) return Fail(std::string("no ") + name);
        PrintLine(Escaped(Text(settings)));
        continue;
      }
      if (sub == L"gone") {
        if (!WaitFor(number(), [&] { return find() == nullptr; })) return Fail(std::string(name) + " still open");
        PrintLine("gone");
        continue;
      }
      settings = find();
      if (!settings) return Fail(std::string("no ") + name);
      if (sub == L"msgbox") {
        double seconds = number();
        std::wstring which = next();
        int button = which == L"yes" ? IDYES : which == L"no" ? IDNO : IDOK;
        HWND box = nullptr;
        if (!WaitFor(seconds, [&] { return (box = FindOwnedDialog(settings, button)) != nullptr; }))
          return Fail(std::string("no message box over the ") + name);
        PrintDialogAndPress(box, button);
        continue;
      }
      if (sub == L"rect") {
        RECT r;
        ::GetWindowRect(settings, &r);
        PrintLine(RectText(r));
        continue;
      }
      if (sub == L"texts") {
        PrintLine(Escaped(Text(settings)));
        ::EnumChildWindows(
            settings,
            [](HWND child, LPARAM) -> BOOL {
              wchar_t text[512] = {};
              ::SendMessageW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
              PrintLine(Escaped(text));
              return TRUE;
            },
            0);
        continue;
      }
      if (sub == L"done") {
        // A run has ended: the run button is enabled again. Prints the status line.
        double seconds = number();
        if (!WaitFor(seconds, [&] { return ::IsWindowEnabled(::GetDlgItem(settings, IDC_CHECK_RUN)) != FALSE; }))
          return Fail("the check is still running");
        PrintLine(Escaped(Text(::GetDlgItem(settings, IDC_CHECK_STATUS))));
        continue;
      }
      if (sub == L"rows") {
        if (!PrintListRows(::GetDlgItem(settings, IDC_CHECK_LIST))) return Fail("the list could not be read");
        continue;
      }
      if (sub == L"key") {
        WPARAM key = next() == L"esc" ? VK_ESCAPE : VK_RETURN;
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(settings, nullptr), &info);
        HWND target = info.hwndFocus ? info.hwndFocus : settings;
        ::PostMessageW(target, WM_KEYDOWN, key, 1);
        ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        continue;
      }
      if (sub == L"focus") {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(settings, nullptr), &info);
        PrintLine(std::to_string(info.hwndFocus ? ::GetDlgCtrlID(info.hwndFocus) : 0));
        continue;
      }
      HWND item = control(settings);
      if (!item) return Fail(std::string("no such control in the ") + name);
      if (sub == L"items") {
        LRESULT count = ::SendMessageW(item, CB_GETCOUNT, 0, 0);
        for (LRESULT n = 0; n < count; n++) {
          std::wstring text(static_cast<std::size_t>(::SendMessageW(item, CB_GETLBTEXTLEN, n, 0)) + 1, L'\0');
          text.resize(
              static_cast<std::size_t>(::SendMessageW(item, CB_GETLBTEXT, n, reinterpret_cast<LPARAM>(text.data()))));
          PrintLine(Escaped(text));
        }
      } else if (sub == L"dpi") {
        // WM_DPICHANGED as Windows sends it when the window moves to a monitor of that DPI
        // (from 96): its rectangle in the window's own process, the window grown in proportion
        // about its top left corner. Prints the rectangle suggested.
        int dpi = static_cast<int>(number());
        RECT r;
        ::GetWindowRect(settings, &r);
        RECT suggested = {r.left, r.top, r.left + ::MulDiv(r.right - r.left, dpi, 96),
                          r.top + ::MulDiv(r.bottom - r.top, dpi, 96)};
        DWORD pid = 0;
        ::GetWindowThreadProcessId(settings, &pid);
        HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
        void* remote =
            process ? ::VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE) : nullptr;
        if (!remote || !::WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) {
          if (process) ::CloseHandle(process);
          return Fail("no rectangle in the window's process");
        }
        ::SendMessageTimeoutW(settings, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                              SMTO_ABORTIFHUNG, 10000, nullptr);
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        ::CloseHandle(process);
        PrintLine(RectText(suggested));
      } else if (sub == L"size") {
        RECT r;
        ::GetWindowRect(item, &r);
        PrintLine(std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
      } else if (sub == L"default") {
        // 1 when box ID is the window's default button (what Enter presses), else 0.
        LRESULT id = ::SendMessageW(settings, DM_GETDEFID, 0, 0);
        PrintLine(HIWORD(id) == DC_HASDEFID && LOWORD(id) == ::GetDlgCtrlID(item) ? "1" : "0");
      } else if (sub == L"hwnd") {
        char handle[32];
        std::snprintf(handle, sizeof handle, "%llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(item)));
        PrintLine(handle);
      } else if (sub == L"text") {
        // WM_GETTEXT: GetWindowTextW of another process's control gives only its caption.
        wchar_t text[512] = {};
        ::SendMessageW(item, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
        PrintLine(Escaped(text));
      } else if (sub == L"set") {
        std::wstring text = next();
        ::SendMessageW(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      } else if (sub == L"select") {
        int index = static_cast<int>(number());
        ::SendMessageW(item, CB_SETCURSEL, index, 0);
      } else if (sub == L"check") {
        ::SendMessageW(item, BM_SETCHECK, number() != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
      } else if (sub == L"visible") {
        PrintLine(::IsWindowVisible(item) ? "1" : "0");
      } else if (sub == L"enabled") {
        PrintLine(::IsWindowEnabled(item) ? "1" : "0");
      } else if (sub == L"click") {
        Press(settings, ::GetDlgCtrlID(item));
      } else if (sub == L"press") {
        // As click, but returns once the window has handled it.
        ::SendMessageTimeoutW(settings, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(item), BN_CLICKED),
                              reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG, 10000, nullptr);
      } else if (sub == L"chord") {
        if (!PressChord(settings, item, next())) return Fail("the chord could not be pressed");
      } else {
        return Fail("unknown command " + Narrow(command));
      }
    } else if (command == L"menu-rect") {
      HWND menu = nullptr;
      if (!WaitFor(number(), [&] { return (menu = FindOpenMenu()) != nullptr; })) return Fail("no open menu");
      RECT r;
      ::GetWindowRect(menu, &r);
      PrintLine(RectText(r));
    } else {
      HWND window = main();
      if (!window) return Fail("no main window");
      if (command == L"texts") {
        // The caption and every control's text, one line each.
        PrintLine(Escaped(Text(window)));
        ::EnumChildWindows(
            window,
            [](HWND child, LPARAM) -> BOOL {
              PrintLine(Escaped(Text(child)));
              return TRUE;
            },
            0);
      } else if (command == L"text") {
        HWND item = control(window);
        if (!item) return Fail("no such control");
        PrintLine(Escaped(Text(item)));
      } else if (command == L"wait-text") {
        HWND item = control(window);
        std::string wanted = Narrow(next());
        double seconds = number();
        if (!item) return Fail("no such control");
        bool prefix = !wanted.empty() && wanted.back() == '*';
        if (prefix) wanted.pop_back();
        auto matches = [&] {
          std::string shown = Escaped(Text(item));
          return prefix ? shown.starts_with(wanted) : shown == wanted;
        };
        if (!WaitFor(seconds, matches))
          return Fail("control shows \"" + Escaped(Text(item)) + "\", not \"" + wanted + "\"");
        PrintLine(Escaped(Text(item)));
      } else if (command == L"visible") {
        HWND target = window;
        if (i < argc && ControlId(argv[i]) != 0) target = control(window);
        if (!target) return Fail("no such control");
        PrintLine(::IsWindowVisible(target) ? "1" : "0");
      } else if (command == L"click") {
        int id = ControlId(next());
        if (id == 0) return Fail("no such control");
        Press(window, id);
      } else if (command == L"close") {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
      } else if (command == L"answer") {
        std::wstring which = next();
        int button = which == L"yes" ? IDYES : which == L"no" ? IDNO : IDCANCEL;
        HWND prompt = nullptr;
        if (!WaitFor(number(), [&] { return (prompt = FindOwnedDialog(window, IDYES)) != nullptr; }))
          return Fail("no quit prompt");
        PrintDialogAndPress(prompt, button);
      } else if (command == L"msgbox") {
        HWND box = nullptr;
        if (!WaitFor(number(), [&] { return (box = FindOwnedDialog(window, IDOK)) != nullptr; }))
          return Fail("no message box");
        PrintDialogAndPress(box, IDOK);
      } else if (command == L"about") {
        double seconds = number();
        ::PostMessageW(window, WM_SYSCOMMAND, 0x10, 0);
        HWND box = nullptr;
        if (!WaitFor(seconds, [&] { return (box = FindOwnedDialog(window, IDOK)) != nullptr; }))
          return Fail("no About box");
        PrintDialogAndPress(box, IDOK);
        if (!WaitFor(seconds, [&] { return !::IsWindow(box); })) return Fail("About box still open");
      } else if (command == L"move") {
        int x = static_cast<int>(number());
        int y = static_cast<int>(number());
        ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      } else if (command == L"minimize" || command == L"restore") {
        ::PostMessageW(window, WM_SYSCOMMAND, command == L"minimize" ? SC_MINIMIZE : SC_RESTORE, 0);
      } else if (command == L"menu-close") {
        HWND menu = FindOpenMenu();
        if (!menu) return Fail("no open menu");
        ::Sleep(300);
        ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 1);
        if (!WaitFor(5, [&] { return !::IsWindowVisible(menu); })) return Fail("the menu stayed open");
      } else if (command == L"menu-choose") {
        // The menu's own loop reads the keys from its thread's queue: each Down highlights the
        // next item, from the first; Enter picks the highlighted one.
        int item = 1;
        if (i < argc && std::wcstol(argv[i], nullptr, 10) > 0) item = static_cast<int>(number());
        HWND menu = FindOpenMenu();
        if (!menu) return Fail("no open menu");
        // Another process cannot read the menu's state, so give the menu time to take each key.
        for (int down = 0; down < item; down++) {
          ::Sleep(300);
          ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 1);
        }
        ::Sleep(300);
        ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 1);
        if (!WaitFor(5, [&] { return !::IsWindowVisible(menu); })) return Fail("the menu stayed open");
      } else if (command == L"tray") {
        std::wstring which = next();
        ::PostMessageW(window, TrayCallbackMessage, 1, which == L"right" ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
      } else if (command == L"tray-icon") {
        // Changing nothing about an icon succeeds only when the shell holds it.
        NOTIFYICONDATAW data = {};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = 1;
        PrintLine(::Shell_NotifyIconW(NIM_MODIFY, &data) ? "1" : "0");
      } else if (command == L"tray-drop") {
        NOTIFYICONDATAW data = {};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = 1;
        PrintLine(::Shell_NotifyIconW(NIM_DELETE, &data) ? "1" : "0");
      } else if (command == L"prompt-open") {
        // The quit prompt, left open.
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        if (!WaitFor(number(), [&] { return FindOwnedDialog(window, IDYES) != nullptr; }))
          return Fail("no quit prompt");
        PrintLine("prompt");
      } else if (command == L"about-open") {
        // The About box, left open.
        ::PostMessageW(window, WM_SYSCOMMAND, 0x10, 0);
        if (!WaitFor(number(), [&] { return FindOwnedDialog(window, IDOK) != nullptr; })) return Fail("no About box");
        PrintLine("about");
      } else if (command == L"end-session") {
        // As Restart Manager closes a program (closeapp), or as a log-off does: the query's
        // answer, then the end.
        LPARAM reason = next() == L"closeapp" ? ENDSESSION_CLOSEAPP : ENDSESSION_LOGOFF;
        DWORD_PTR answer = 0;
        if (!::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, reason, SMTO_ABORTIFHUNG, 10000, &answer))
          return Fail("no answer to WM_QUERYENDSESSION");
        PrintLine(std::to_string(answer));
        ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, reason, SMTO_ABORTIFHUNG, 10000, nullptr);
      } else if (command == L"taskbar-created") {
        ::PostMessageW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
      } else if (command == L"power-resume") {
        ::PostMessageW(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
      } else if (command == L"display-change") {
        ::PostMessageW(window, WM_DISPLAYCHANGE, 32,
                       MAKELPARAM(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
      } else if (command == L"key") {
        WPARAM key = next() == L"esc" ? VK_ESCAPE : VK_RETURN;
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
        HWND target = info.hwndFocus ? info.hwndFocus : window;
        ::PostMessageW(target, WM_KEYDOWN, key, 1);
        ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
      } else if (command == L"rect") {
        RECT r;
        ::GetWindowRect(window, &r);
        PrintLine(RectText(r));
      } else if (command == L"dpi") {
        PrintLine(DpiText(window));
      } else {
        return Fail("unknown command " + Narrow(command));
      }
    }
  }
  return 0;
}
