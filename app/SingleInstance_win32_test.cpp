// One copy per machine, through stand-ins for the Windows functions: the mutexes' names and
// arguments, the message to the first copy's window and the message box of a start in another
// session. (The real mutexes are left alone: a test holding them would turn a program started
// beside it into a second copy.)
#include "app/SingleInstance_win32.h"

#include <cstdint>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/WideText.h"

namespace tavrel {
namespace {

std::vector<std::string> calls;
// What CreateMutexW finds, by name: made (or opened) and its last error. A name not listed is
// made anew.
struct MutexAnswer {
  bool handle;
  DWORD error;
};
std::map<std::string, MutexAnswer> mutexes;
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
  auto found = mutexes.find(Narrow(name));
  MutexAnswer answer = found == mutexes.end() ? MutexAnswer{true, ERROR_SUCCESS} : found->second;
  lastError = answer.error;
  return answer.handle ? reinterpret_cast<HANDLE>(0x77) : nullptr;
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
int WINAPI StandInMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  calls.push_back("MessageBoxW " + std::string(owner ? "owner" : "null") + " " + Narrow(text) + " " + Narrow(caption) +
                  " " + std::to_string(type));
  return IDOK;
}

const InstanceCalls StandIns{StandInCreateMutex, StandInLastError,       StandInEnumWindows,
                             StandInGetProp,     StandInThreadProcessId, StandInAllowForeground,
                             StandInPost,        StandInSleep,           StandInMessageBox};

const std::string SessionMutex = "CreateMutexW null 0 Local\\Tavrel.SessionCopy";
const std::string MachineMutex = "CreateMutexW null 0 Global\\Tavrel.OneCopy";

void Reset() {
  calls.clear();
  mutexes.clear();
  lastError = ERROR_SUCCESS;
  windows = {reinterpret_cast<HWND>(0x10), reinterpret_cast<HWND>(0x20), reinterpret_cast<HWND>(0x30)};
  marked = reinterpret_cast<HWND>(0x20);
  appearsAfter = 0;
  looks = 0;
}

// The session's mutex first, then the machine's: an answer of "exists" or "denied" (made by a
// copy running as another user or with other rights) names where the other copy runs.
TEST(SingleInstance, TheMutexesTellWhetherAndWhereAnotherCopyRuns) {
  const MutexAnswer exists{true, ERROR_ALREADY_EXISTS};
  const MutexAnswer denied{false, ERROR_ACCESS_DENIED};
  const MutexAnswer failed{false, ERROR_NOT_ENOUGH_MEMORY};
  struct Case {
    const char* what;
    std::map<std::string, MutexAnswer> held;
    OtherCopy other;
    std::vector<std::string> calls;
  } cases[] = {
      {"the first copy", {}, OtherCopy::None, {SessionMutex, MachineMutex}},
      {"a copy in this session", {{"Local\\Tavrel.SessionCopy", exists}}, OtherCopy::ThisSession, {SessionMutex}},
      {"a copy in this session with other rights",
       {{"Local\\Tavrel.SessionCopy", denied}},
       OtherCopy::ThisSession,
       {SessionMutex}},
      {"a copy in another session",
       {{"Global\\Tavrel.OneCopy", exists}},
       OtherCopy::OtherSession,
       {SessionMutex, MachineMutex}},
      {"a copy of another user",
       {{"Global\\Tavrel.OneCopy", denied}},
       OtherCopy::OtherSession,
       {SessionMutex, MachineMutex}},
      {"no mutex to be had: run",
       {{"Local\\Tavrel.SessionCopy", failed}, {"Global\\Tavrel.OneCopy", failed}},
       OtherCopy::None,
       {SessionMutex, MachineMutex}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    mutexes = c.held;
    EXPECT_EQ(ClaimOnlyCopy(StandIns), c.other);
    // Not owned; the handles stay open for the process's life.
    EXPECT_EQ(calls, c.calls);
  }
}

// A start in another session ends after its message box, without looking for a window that
// this session cannot have; one in the same session shows the first window.
TEST(SingleInstance, ASecondStartShowsTheFirstWindowOrSaysTheCopyRunsInAnotherSession) {
  struct Case {
    const char* what;
    std::map<std::string, MutexAnswer> held;
    bool defers;
    std::vector<std::string> calls;
  } cases[] = {
      {"the first copy", {}, false, {SessionMutex, MachineMutex}},
      {"this session",
       {{"Local\\Tavrel.SessionCopy", {true, ERROR_ALREADY_EXISTS}}},
       true,
       {SessionMutex, "AllowSetForegroundWindow 4242", "PostMessageW 32 show 0 0"}},
      {"another session",
       {{"Global\\Tavrel.OneCopy", {true, ERROR_ALREADY_EXISTS}}},
       true,
       {SessionMutex, MachineMutex,
        "MessageBoxW null Tavrelは別のユーザーのセッションで既に実行されています。 Tavrel 64"}},  // MB_ICONINFORMATION
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    mutexes = c.held;
    EXPECT_EQ(DeferToOtherCopy(ShowWindowRequest, StandIns), c.defers);
    EXPECT_EQ(calls, c.calls);
  }
  // --settings asks the first copy for its settings window.
  Reset();
  mutexes = {{"Local\\Tavrel.SessionCopy", {true, ERROR_ALREADY_EXISTS}}};
  EXPECT_TRUE(DeferToOtherCopy(ShowSettingsRequest, StandIns));
  EXPECT_EQ(calls,
            (std::vector<std::string>{SessionMutex, "AllowSetForegroundWindow 4242", "PostMessageW 32 show 1 0"}));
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
