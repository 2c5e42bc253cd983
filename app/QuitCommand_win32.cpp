#include "app/QuitCommand_win32.h"

#include <algorithm>
#include <vector>

#include "app/SingleInstance_win32.h"

namespace tavrel {
namespace {

struct CopySearch {
  const QuitCalls* calls;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectMainWindow(HWND window, LPARAM search) {
  auto* s = reinterpret_cast<CopySearch*>(search);
  if (s->calls->getProp(window, MainWindowProperty)) s->windows.push_back(window);
  return TRUE;  // every copy: one per session, and sessions share no windows, but be thorough
}

}  // namespace

UINT QuitCopyMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"Tavrel.QuitCopy");
  return message;
}

int QuitRunningCopies(DWORD waitMs, const QuitCalls& calls) {
  CopySearch search{&calls, {}};
  calls.enumWindows(CollectMainWindow, reinterpret_cast<LPARAM>(&search));
  std::vector<HANDLE> processes;
  bool lost = false;
  for (HWND window : search.windows) {
    DWORD id = 0;
    calls.getWindowThreadProcessId(window, &id);
    if (id == 0 || id == ::GetCurrentProcessId()) continue;
    // Opened before it is asked, so that its end cannot be missed.
    HANDLE process = calls.openProcess(SYNCHRONIZE, FALSE, id);
    if (!calls.postMessage(window, QuitCopyMessage(), 0, 0)) {
      lost = true;
      if (process) calls.closeHandle(process);
      continue;
    }
    if (process) {
      processes.push_back(process);
    } else {
      lost = true;  // asked, but its end cannot be awaited
    }
  }
  bool ended = true;
  // One wait takes at most MAXIMUM_WAIT_OBJECTS handles; one copy runs per session anyway.
  for (size_t first = 0; first < processes.size(); first += MAXIMUM_WAIT_OBJECTS) {
    DWORD count = static_cast<DWORD>(std::min<size_t>(processes.size() - first, MAXIMUM_WAIT_OBJECTS));
    DWORD result = calls.waitForMultipleObjects(count, processes.data() + first, TRUE, waitMs);
    if (result >= WAIT_OBJECT_0 + count) ended = false;  // a time-out or a failure
  }
  for (HANDLE process : processes) calls.closeHandle(process);
  return ended && !lost ? 0 : 1;
}

}  // namespace tavrel
