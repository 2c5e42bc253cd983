#include "app/SingleInstance_win32.h"

namespace tavrel {
namespace {

HANDLE oneCopyMutex = nullptr;

struct WindowSearch {
  const InstanceCalls* calls;
  HWND found = nullptr;
};

BOOL CALLBACK LookAtWindow(HWND window, LPARAM search) {
  auto* s = reinterpret_cast<WindowSearch*>(search);
  if (!s->calls->getProp(window, MainWindowProperty)) return TRUE;
  s->found = window;
  return FALSE;  // found: stop
}

}  // namespace

UINT ShowFirstCopyMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"Tavrel.ShowFirstCopy");
  return message;
}

bool ClaimOnlyCopy(const InstanceCalls& calls) {
  HANDLE mutex = calls.createMutex(nullptr, FALSE, OneCopyMutexName);
  DWORD error = calls.getLastError();
  oneCopyMutex = mutex;
  // Denied: the mutex exists, made by a copy running with other rights.
  if (!mutex) return error != ERROR_ACCESS_DENIED;
  return error != ERROR_ALREADY_EXISTS;
}

void ReleaseOnlyCopy() {
  if (oneCopyMutex) ::CloseHandle(oneCopyMutex);
  oneCopyMutex = nullptr;
}

bool ShowFirstCopy(int waitMs, const InstanceCalls& calls, WPARAM request) {
  for (int waited = 0;; waited += FirstWindowPollMs) {
    WindowSearch search{&calls};
    calls.enumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      DWORD process = 0;
      calls.getWindowThreadProcessId(search.found, &process);
      // This start came from the user, so it may hand the foreground on.
      if (process) calls.allowSetForegroundWindow(process);
      return calls.postMessage(search.found, ShowFirstCopyMessage(), request, 0) != FALSE;
    }
    if (waited >= waitMs) return false;
    calls.sleep(FirstWindowPollMs);
  }
}

void MarkMainWindow(HWND window) { ::SetPropW(window, MainWindowProperty, reinterpret_cast<HANDLE>(1)); }

}  // namespace tavrel
