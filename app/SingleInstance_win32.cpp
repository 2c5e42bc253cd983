#include "app/SingleInstance_win32.h"

#include "base/Texts.h"
#include "base/WideText.h"

namespace tavrel {
namespace {

// The mutexes this copy holds, let go only before a restart starts its successor.
HANDLE heldMutexes[2] = {nullptr, nullptr};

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

// True when the mutex was there already. Denied: it exists, made by a copy running as another
// user or with other rights. Any other failure leaves the program free to run.
bool AlreadyHeld(const InstanceCalls& calls, const wchar_t* name, HANDLE& held) {
  HANDLE mutex = calls.createMutex(nullptr, FALSE, name);
  DWORD error = calls.getLastError();
  held = mutex;
  if (!mutex) return error == ERROR_ACCESS_DENIED;
  return error == ERROR_ALREADY_EXISTS;
}

}  // namespace

UINT ShowFirstCopyMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"Tavrel.ShowFirstCopy");
  return message;
}

OtherCopy ClaimOnlyCopy(const InstanceCalls& calls) {
  if (AlreadyHeld(calls, SessionCopyMutexName, heldMutexes[0])) return OtherCopy::ThisSession;
  if (AlreadyHeld(calls, OneCopyMutexName, heldMutexes[1])) return OtherCopy::OtherSession;
  return OtherCopy::None;
}

bool AnyCopyRuns() {
  HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, OneCopyMutexName);
  if (mutex) {
    ::CloseHandle(mutex);
    return true;
  }
  return ::GetLastError() == ERROR_ACCESS_DENIED;
}

void ReleaseOnlyCopy() {
  for (HANDLE& mutex : heldMutexes) {
    if (mutex) ::CloseHandle(mutex);
    mutex = nullptr;
  }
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

bool DeferToOtherCopy(WPARAM request, const InstanceCalls& calls) {
  switch (ClaimOnlyCopy(calls)) {
    case OtherCopy::None: return false;
    case OtherCopy::ThisSession: ShowFirstCopy(FirstWindowWaitMs, calls, request); return true;
    case OtherCopy::OtherSession:
      calls.messageBox(nullptr, Widen(Text(TextId::OtherSession)).c_str(), L"Tavrel", MB_OK | MB_ICONINFORMATION);
      return true;
  }
  return true;
}

void MarkMainWindow(HWND window) { ::SetPropW(window, MainWindowProperty, reinterpret_cast<HANDLE>(1)); }

}  // namespace tavrel
