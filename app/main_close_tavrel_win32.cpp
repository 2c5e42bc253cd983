// close-tavrel: ends a running Tavrel the way a user does: WM_CLOSE to its main window (the
// dialog "Tavrel"), then Yes in the quit prompt if one comes. A message box with only OK that
// stands in the way (such as the Windows-version message) is answered with OK first. For
// tests. Ends with 0 once the main window is gone, 1 when it never appeared or would not go
// within the bound (seconds, default 30).
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

bool IsDialog(HWND window) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  return std::wcscmp(className, L"#32770") == 0;
}

// Message boxes carry OK or Yes buttons; the main window has neither.
bool IsMessageBox(HWND window) { return IsDialog(window) && (GetDlgItem(window, IDOK) || GetDlgItem(window, IDYES)); }

BOOL CALLBACK FindMain(HWND window, LPARAM found) {
  wchar_t title[16] = {};
  GetWindowTextW(window, title, 16);
  if (IsDialog(window) && !IsMessageBox(window) && std::wcscmp(title, L"Tavrel") == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

struct BoxSearch {
  DWORD threadId;
  HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  if (GetWindowThreadProcessId(window, nullptr) == search->threadId && IsWindowVisible(window) && IsMessageBox(window)) {
    search->box = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int bound = argc > 1 ? _wtoi(argv[1]) : 30;
  if (bound <= 0) bound = 30;
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(bound) * 1000;
  auto timeLeft = [&] { return static_cast<LONG>(deadline - GetTickCount()) > 0; };

  HWND main = nullptr;
  while (EnumWindows(FindMain, reinterpret_cast<LPARAM>(&main)), !main && timeLeft()) Sleep(100);
  if (!main) {
    std::printf("no Tavrel window\n");
    return 1;
  }
  const DWORD threadId = GetWindowThreadProcessId(main, nullptr);
  bool closePosted = false;
  while (IsWindow(main) && timeLeft()) {
    BoxSearch search{threadId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.box && GetDlgItem(search.box, IDYES)) {
      if (closePosted) {
        std::printf("quit prompt answered with Yes\n");
        PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
      }
    } else if (search.box) {
      std::printf("message box answered with OK\n");
      PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else if (!closePosted) {
      PostMessageW(main, WM_CLOSE, 0, 0);
      closePosted = true;
    }
    Sleep(200);
  }
  if (IsWindow(main)) {
    std::printf("Tavrel window still open\n");
    return 1;
  }
  std::printf("closed\n");
  return 0;
}
