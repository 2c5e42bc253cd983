#include "app/QuitCommand_win32.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SingleInstance_win32.h"

namespace tavrel {
namespace {

// Top-level windows of three processes: this one's, and two other copies' main windows among
// windows that are not the program's.
struct FakeWindow {
  HWND window;
  DWORD process;
  bool mainWindow;
};
std::vector<FakeWindow> windows;
std::vector<std::string> calls;
DWORD waitResult = WAIT_OBJECT_0;
bool postFails = false;

// "<what> <number><suffix>", one line of the calls' record.
std::string Line(const char* what, std::uintptr_t number, const char* suffix = "") {
  char line[64];
  std::snprintf(line, sizeof line, "%s %llu%s", what, static_cast<unsigned long long>(number), suffix);
  return line;
}

HWND W(int n) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(n)); }

BOOL WINAPI StandInEnumWindows(WNDENUMPROC visit, LPARAM parameter) {
  for (const FakeWindow& w : windows) {
    if (!visit(w.window, parameter)) break;
  }
  return TRUE;
}
HANDLE WINAPI StandInGetProp(HWND window, LPCWSTR name) {
  for (const FakeWindow& w : windows) {
    if (w.window == window && w.mainWindow && std::wstring(name) == MainWindowProperty)
      return reinterpret_cast<HANDLE>(1);
  }
  return nullptr;
}
DWORD WINAPI StandInThreadProcessId(HWND window, LPDWORD process) {
  for (const FakeWindow& w : windows) {
    if (w.window == window) *process = w.process;
  }
  return 1;
}
HANDLE WINAPI StandInOpenProcess(DWORD access, BOOL, DWORD id) {
  calls.push_back(Line("open", id, access == SYNCHRONIZE ? " synchronize" : " other"));
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(id));
}
BOOL WINAPI StandInPost(HWND window, UINT message, WPARAM, LPARAM) {
  calls.push_back(
      Line("post", reinterpret_cast<std::uintptr_t>(window), message == QuitCopyMessage() ? " quit" : " other"));
  return postFails ? FALSE : TRUE;
}
DWORD WINAPI StandInWait(DWORD count, const HANDLE* handles, BOOL all, DWORD ms) {
  std::string line = "wait";
  for (DWORD i = 0; i < count; i++) line += Line("", reinterpret_cast<std::uintptr_t>(handles[i]));
  calls.push_back(line + Line(all ? " all" : " any", ms));
  return waitResult;
}
BOOL WINAPI StandInClose(HANDLE handle) {
  calls.push_back(Line("close", reinterpret_cast<std::uintptr_t>(handle)));
  return TRUE;
}

const QuitCalls StandIns{StandInEnumWindows, StandInGetProp, StandInThreadProcessId, StandInOpenProcess, StandInPost,
                         StandInWait,        StandInClose};

TEST(QuitCommand, AsksEveryOtherCopyAndWaitsForItsEnd) {
  const DWORD self = ::GetCurrentProcessId();
  windows = {{W(10), 500, false}, {W(11), 501, true}, {W(12), self, true}, {W(13), 502, true}};
  struct Case {
    const char* what;
    DWORD waitResult;
    bool postFails;
    int exitCode;
  } cases[] = {
      {"both end", WAIT_OBJECT_0, false, 0},
      {"one does not end in time", WAIT_TIMEOUT, false, 1},
      {"the wait fails", WAIT_FAILED, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    waitResult = c.waitResult;
    postFails = c.postFails;
    EXPECT_EQ(QuitRunningCopies(5000, StandIns), c.exitCode);
    EXPECT_EQ(calls, (std::vector<std::string>{"open 501 synchronize", "post 11 quit", "open 502 synchronize",
                                               "post 13 quit", "wait 501 502 all 5000", "close 501", "close 502"}));
  }

  // A window that cannot be asked: its process is not awaited, and the command fails.
  calls.clear();
  postFails = true;
  waitResult = WAIT_OBJECT_0;
  EXPECT_EQ(QuitRunningCopies(5000, StandIns), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"open 501 synchronize", "post 11 quit", "close 501",
                                             "open 502 synchronize", "post 13 quit", "close 502"}));
  postFails = false;

  // No copy runs: nothing to wait for, success.
  windows = {{W(10), 500, false}, {W(12), self, true}};
  calls.clear();
  EXPECT_EQ(QuitRunningCopies(5000, StandIns), 0);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace tavrel
