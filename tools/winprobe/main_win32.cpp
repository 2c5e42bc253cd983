// winprobe: finds Tavrel's main window and works it the way a user or the shell would, for
// tests. Runs its commands in order and prints one line per answer (UTF-8, with tab, CR, LF
// and backslash written as \t \r \n \\). Ends with 1 at the first command that fails.
//
//   wait-window SECONDS      wait until the main window exists
//   wait-gone SECONDS        wait until it no longer exists
//   text ID                  the text of control ID
//   wait-text ID TEXT SECS   wait until control ID shows TEXT (escaped as printed)
//   visible [ID]             1 or 0: the main window, or control ID
//   click ID                 press button ID (WM_COMMAND, BN_CLICKED)
//   close                    WM_CLOSE to the main window
//   answer yes|no|cancel SECONDS
//                            wait for the quit prompt, print its text, press the button
//   tray left|right          the notification-area callback with that button pressed
//   tray-icon                1 when the shell holds the window's icon (id 1), else 0
//   key enter|esc            press and release the key in the window's focused control
//   rect                     left top right bottom of the main window
//   menu-rect SECONDS        wait for an open pop-up menu; its rectangle
//   screen                   width and height of the primary screen
//   sleep MS
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

#include "link/WideText.h"

using tavrel::Narrow;

namespace {

constexpr UINT TrayCallbackMessage = 0x2020;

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

// The main dialog: a dialog captioned exactly "Tavrel" that holds control 1004. Window
// searches by title ignore case, so the quit prompt (captioned "tavrel") must be told apart.
HWND FindMainWindow() {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND w, LPARAM out) -> BOOL {
        if (ClassName(w) == L"#32770" && Text(w) == L"Tavrel" && ::GetDlgItem(w, 1004)) {
          *reinterpret_cast<HWND*>(out) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The quit prompt: a message box owned by the main window with a Yes button.
HWND FindPrompt(HWND main) {
  struct Search {
    HWND owner;
    HWND found;
  } search{main, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (w != s->owner && ClassName(w) == L"#32770" && ::GetWindow(w, GW_OWNER) == s->owner &&
            ::GetDlgItem(w, IDYES) && ::IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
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

int Fail(const std::string& why) {
  std::fprintf(stderr, "winprobe: %s\n", why.c_str());
  std::fflush(stderr);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int i = 1;
  auto next = [&]() -> std::wstring { return i < argc ? argv[i++] : L""; };
  auto number = [&]() { return std::wcstod(next().c_str(), nullptr); };
  auto main = [] { return FindMainWindow(); };

  while (i < argc) {
    std::wstring command = next();
    if (command == L"wait-window") {
      if (!WaitFor(number(), [&] { return main() != nullptr; })) return Fail("no main window");
      PrintLine("window");
    } else if (command == L"wait-gone") {
      if (!WaitFor(number(), [&] { return main() == nullptr; })) return Fail("main window still there");
      PrintLine("gone");
    } else if (command == L"sleep") {
      ::Sleep(static_cast<DWORD>(number()));
    } else if (command == L"screen") {
      PrintLine(std::to_string(::GetSystemMetrics(SM_CXSCREEN)) + " " +
                std::to_string(::GetSystemMetrics(SM_CYSCREEN)));
    } else if (command == L"menu-rect") {
      HWND menu = nullptr;
      if (!WaitFor(number(), [&] { return (menu = FindOpenMenu()) != nullptr; }))
        return Fail("no open menu");
      RECT r;
      ::GetWindowRect(menu, &r);
      PrintLine(RectText(r));
    } else {
      HWND window = main();
      if (!window) return Fail("no main window");
      if (command == L"text") {
        HWND control = ::GetDlgItem(window, static_cast<int>(number()));
        if (!control) return Fail("no such control");
        PrintLine(Escaped(Text(control)));
      } else if (command == L"wait-text") {
        HWND control = ::GetDlgItem(window, static_cast<int>(number()));
        std::string wanted = Narrow(next());
        double seconds = number();
        if (!control) return Fail("no such control");
        if (!WaitFor(seconds, [&] { return Escaped(Text(control)) == wanted; }))
          return Fail("control shows \"" + Escaped(Text(control)) + "\", not \"" + wanted + "\"");
        PrintLine(wanted);
      } else if (command == L"visible") {
        HWND target = window;
        if (i < argc && std::iswdigit(argv[i][0])) target = ::GetDlgItem(window, static_cast<int>(number()));
        if (!target) return Fail("no such control");
        PrintLine(::IsWindowVisible(target) ? "1" : "0");
      } else if (command == L"click") {
        int id = static_cast<int>(number());
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
      } else if (command == L"close") {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
      } else if (command == L"answer") {
        std::wstring which = next();
        int button = which == L"yes" ? IDYES : which == L"no" ? IDNO : IDCANCEL;
        HWND prompt = nullptr;
        if (!WaitFor(number(), [&] { return (prompt = FindPrompt(window)) != nullptr; }))
          return Fail("no quit prompt");
        PrintLine(Escaped(Text(prompt)));
        std::wstring body;
        ::EnumChildWindows(
            prompt,
            [](HWND child, LPARAM out) -> BOOL {
              if (ClassName(child) == L"Static" && ::GetWindowTextLengthW(child) > 0)
                *reinterpret_cast<std::wstring*>(out) += Text(child);
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&body));
        PrintLine(Escaped(body));
        ::PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(prompt, button)));
      } else if (command == L"tray") {
        std::wstring which = next();
        ::PostMessageW(window, TrayCallbackMessage, 1,
                       which == L"right" ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
      } else if (command == L"tray-icon") {
        // Changing nothing about an icon succeeds only when the shell holds it.
        NOTIFYICONDATAW data = {};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = 1;
        PrintLine(::Shell_NotifyIconW(NIM_MODIFY, &data) ? "1" : "0");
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
      } else {
        return Fail("unknown command " + Narrow(command));
      }
    }
  }
  return 0;
}
