// One copy per session, through stand-ins for the Windows functions: the mutex's name and
// arguments, and the message to the first copy's window. (The real mutex is left alone: a
// test holding it would turn a program started beside it into a second copy.)
#include "app/SingleInstance_win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "base/WideText.h"

namespace tavrel {
namespace {

std::vector<std::string> calls;
HANDLE mutexResult = reinterpret_cast<HANDLE>(0x77);
DWORD lastError = ERROR_SUCCESS;
// The top-level windows; the one marked is the first copy's. It turns up after `appearsAfter`
// looks.
std::vector<HWND> windows;
HWND marked = nullptr;
int appearsAfter = 0;
int looks = 0;

std::string Number(const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); }

HANDLE WINAPI StandInCreateMutex(LPSECURITY_ATTRIBUTES security, WINBOOL initialOwner, LPCWSTR name) {
  calls.push_back("CreateMutexW " + std::string(security ? "security" : "null") + " " + std::to_string(initialOwner) +
                  " " + Narrow(name));
  return mutexResult;
}
DWORD WINAPI StandInLastError() { return lastError; }
WINBOOL WINAPI StandInEnumWindows(WNDENUMPROC callback, LPARAM parameter) {
  ++looks;
  for (HWND w : windows) {
    if (!callback(w, parameter)) break;
  }
  return TRUE;
}
HANDLE WINAPI StandInGetProp(HWND window, LPCWSTR name) {
  if (std::wcscmp(name, MainWindowProperty) != 0) return nullptr;
  return window == marked && looks > appearsAfter ? reinterpret_cast<HANDLE>(1) : nullptr;
}
DWORD WINAPI StandInThreadProcessId(HWND window, LPDWORD process) {
  *process = window == marked ? 4242 : 1;
  return 7;
}
WINBOOL WINAPI StandInAllowForeground(DWORD process) {
  calls.push_back("AllowSetForegroundWindow " + std::to_string(process));
  return TRUE;
}
WINBOOL WINAPI StandInPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  calls.push_back("PostMessageW " + Number(window) + " " +
                  (message == ShowFirstCopyMessage() ? "show" : std::to_string(message)) + " " +
                  std::to_string(wParam) + " " + std::to_string(lParam));
  return TRUE;
}
VOID WINAPI StandInSleep(DWORD ms) { calls.push_back("Sleep " + std::to_string(ms)); }

const InstanceCalls StandIns{StandInCreateMutex,     StandInLastError,       StandInEnumWindows, StandInGetProp,
                             StandInThreadProcessId, StandInAllowForeground, StandInPost,        StandInSleep};

void Reset() {
  calls.clear();
  mutexResult = reinterpret_cast<HANDLE>(0x77);
  lastError = ERROR_SUCCESS;
  windows = {reinterpret_cast<HWND>(0x10), reinterpret_cast<HWND>(0x20), reinterpret_cast<HWND>(0x30)};
  marked = reinterpret_cast<HWND>(0x20);
  appearsAfter = 0;
  looks = 0;
}

TEST(SingleInstance, TheSessionsMutexTellsWhetherAnotherCopyRuns) {
  struct Case {
    const char* what;
    bool created;
    DWORD error;
    bool onlyCopy;
  } cases[] = {
      {"the first copy", true, ERROR_SUCCESS, true},
      {"a second copy", true, ERROR_ALREADY_EXISTS, false},
      {"a copy with other rights holds it", false, ERROR_ACCESS_DENIED, false},
      {"no mutex to be had: run", false, ERROR_NOT_ENOUGH_MEMORY, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    mutexResult = c.created ? reinterpret_cast<HANDLE>(0x77) : nullptr;
    lastError = c.error;
    EXPECT_EQ(ClaimOnlyCopy(StandIns), c.onlyCopy);
    // Not owned, in the session's own namespace; the handle stays open for the process's life.
    EXPECT_EQ(calls, (std::vector<std::string>{"CreateMutexW null 0 Local\\Tavrel.OneCopy"}));
  }
}

TEST(SingleInstance, ASecondStartAsksTheFirstCopysWindowToShowItself) {
  Reset();
  ASSERT_TRUE(ShowFirstCopy(1000, StandIns));
  EXPECT_EQ(calls, (std::vector<std::string>{"AllowSetForegroundWindow 4242", "PostMessageW 32 show 0 0"}));
  EXPECT_GE(ShowFirstCopyMessage(), 0xC000u);  // a registered message
  EXPECT_EQ(ShowFirstCopyMessage(), ::RegisterWindowMessageW(L"Tavrel.ShowFirstCopy"));

  // The first copy is still starting: its window turns up after three looks.
  Reset();
  appearsAfter = 3;
  ASSERT_TRUE(ShowFirstCopy(1000, StandIns));
  EXPECT_EQ(calls, (std::vector<std::string>{"Sleep 100", "Sleep 100", "Sleep 100", "AllowSetForegroundWindow 4242",
                                             "PostMessageW 32 show 0 0"}));

  // No window ever: the look ends after the bound, and nothing is posted.
  Reset();
  marked = nullptr;
  EXPECT_FALSE(ShowFirstCopy(300, StandIns));
  EXPECT_EQ(calls, (std::vector<std::string>{"Sleep 100", "Sleep 100", "Sleep 100"}));
}

}  // namespace
}  // namespace tavrel
