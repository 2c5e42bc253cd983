// keyhook: records the keyboard events the system sees, for tests that check injected keys.
//
//   keyhook.exe <output file> [seconds, 1 to 86400, default 60]
//
// Installs a low-level keyboard hook and appends one line per event to the output file,
// flushed at once so another process can follow it:
//
//   vk=7A scan=57 flags=11 ext=1 up=0 injected=1 msg=WM_KEYDOWN
//
// vk, scan and flags (the hook's KBDLLHOOKSTRUCT values) are hexadecimal; ext, up and
// injected are the LLKHF_EXTENDED, LLKHF_UP and LLKHF_INJECTED bits of flags. Before the first
// event it writes the line "# ready" once the hook is in place. It runs until it is killed or
// the time is up (exit code 0), and exits with 2 when the file or the hook cannot be had.
#include <cstdio>
#include <cwchar>

#include <windows.h>

namespace {

FILE* output = nullptr;

const char* MessageName(WPARAM message) {
  switch (message) {
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    default: return "other";
  }
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    std::fprintf(output, "vk=%02lX scan=%02lX flags=%02lX ext=%d up=%d injected=%d msg=%s\n", key->vkCode,
                 key->scanCode, key->flags, (key->flags & LLKHF_EXTENDED) ? 1 : 0, (key->flags & LLKHF_UP) ? 1 : 0,
                 (key->flags & LLKHF_INJECTED) ? 1 : 0, MessageName(wParam));
    std::fflush(output);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3) {
    std::fwprintf(stderr, L"usage: keyhook <output file> [seconds]\n");
    return 2;
  }
  const long seconds = argc == 3 ? std::wcstol(argv[2], nullptr, 10) : 60;
  if (seconds <= 0 || seconds > 86400) {
    std::fwprintf(stderr, L"keyhook: the time limit must be 1 to 86400 seconds\n");
    return 2;
  }
  output = _wfopen(argv[1], L"ab");
  if (!output) {
    std::fwprintf(stderr, L"keyhook: cannot open %ls\n", argv[1]);
    return 2;
  }
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, GetModuleHandleW(nullptr), 0);
  if (!hook) {
    std::fwprintf(stderr, L"keyhook: no keyboard hook (error %lu)\n", GetLastError());
    std::fclose(output);
    return 2;
  }
  std::fprintf(output, "# ready\n");
  std::fflush(output);

  // The hook is called through this thread's message loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000), nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(hook);
  std::fclose(output);
  return 0;
}
