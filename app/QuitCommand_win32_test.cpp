#include "app/QuitCommand_win32.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/QuitRequest_win32.h"

namespace tavrel {
namespace {

const std::wstring Program = L"C:\\Program Files\\Tavrel\\tavrel.exe";

// The processes of the machine, and what is done with them.
struct FakeProcess {
  DWORD id;
  const wchar_t* exe;
  const wchar_t* path;  // nullptr: cannot be opened
};
std::vector<FakeProcess> processes;
std::vector<std::string> calls;
DWORD eventError = 0;  // 0: the event exists
DWORD lastError = 0;
DWORD waitResult = WAIT_OBJECT_0;
const HANDLE Snapshot = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(7000));
const HANDLE Event = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(8000));

std::string Line(const char* what, std::uintptr_t number, const char* suffix = "") {
  char line[80];
  std::snprintf(line, sizeof line, "%s %llu%s", what, static_cast<unsigned long long>(number), suffix);
  return line;
}
std::uintptr_t N(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

HANDLE WINAPI StandInOpenEvent(DWORD access, BOOL, LPCWSTR name) {
  calls.push_back(std::string("open event") + (std::wstring(name) == QuitEventName ? " quit" : " other") +
                  (access == EVENT_MODIFY_STATE ? " modify" : " other"));
  lastError = eventError;
  return eventError ? nullptr : Event;
}
BOOL WINAPI StandInSetEvent(HANDLE event) {
  calls.push_back(Line("set", N(event)));
  return TRUE;
}
BOOL WINAPI StandInResetEvent(HANDLE event) {
  calls.push_back(Line("reset", N(event)));
  return TRUE;
}
DWORD WINAPI StandInLastError() { return lastError; }
HANDLE WINAPI StandInSnapshot(DWORD flags, DWORD) {
  calls.push_back(flags == TH32CS_SNAPPROCESS ? "snapshot" : "snapshot other");
  return Snapshot;
}
std::size_t next = 0;
BOOL Fill(LPPROCESSENTRY32W entry) {
  if (entry->dwSize != sizeof *entry || next >= processes.size()) return FALSE;
  entry->th32ProcessID = processes[next].id;
  ::lstrcpyW(entry->szExeFile, processes[next].exe);
  next++;
  return TRUE;
}
BOOL WINAPI StandInFirst(HANDLE, LPPROCESSENTRY32W entry) {
  next = 0;
  return Fill(entry);
}
BOOL WINAPI StandInNext(HANDLE, LPPROCESSENTRY32W entry) { return Fill(entry); }
HANDLE WINAPI StandInOpenProcess(DWORD access, BOOL, DWORD id) {
  bool wanted = access == (SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION);
  calls.push_back(Line("open", id, wanted ? "" : " other access"));
  for (const FakeProcess& p : processes) {
    if (p.id == id && p.path) return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(id));
  }
  return nullptr;
}
BOOL WINAPI StandInImageName(HANDLE process, DWORD, LPWSTR path, PDWORD size) {
  for (const FakeProcess& p : processes) {
    if (p.id == N(process) && p.path && ::lstrlenW(p.path) < static_cast<int>(*size)) {
      ::lstrcpyW(path, p.path);
      *size = ::lstrlenW(p.path);
      return TRUE;
    }
  }
  return FALSE;
}
DWORD WINAPI StandInWait(DWORD count, const HANDLE* handles, BOOL all, DWORD ms) {
  std::string line = "wait";
  for (DWORD i = 0; i < count; i++) line += Line("", N(handles[i]));
  calls.push_back(line + Line(all ? " all" : " any", ms));
  return waitResult;
}
BOOL WINAPI StandInClose(HANDLE handle) {
  calls.push_back(Line("close", N(handle)));
  return TRUE;
}

const QuitCalls StandIns{StandInOpenEvent, StandInSetEvent, StandInResetEvent, StandInLastError,
                         StandInSnapshot,  StandInFirst,    StandInNext,       StandInOpenProcess,
                         StandInImageName, StandInWait,     StandInClose};

TEST(QuitCommand, SetsTheRequestAndWaitsForEveryCopyOfTheInstalledProgram) {
  const DWORD self = ::GetCurrentProcessId();
  processes = {
      {4, L"System", nullptr},
      {501, L"tavrel.exe", L"C:\\Program Files\\Tavrel\\tavrel.exe"},   // the user's copy
      {502, L"TAVREL.EXE", L"c:\\program files\\tavrel\\TAVREL.exe"},   // another session's
      {503, L"tavrel.exe", L"C:\\Users\\u\\Downloads\\tavrel.exe"},     // not this program
      {self, L"tavrel.exe", L"C:\\Program Files\\Tavrel\\tavrel.exe"},  // "--quit" itself
      {504, L"explorer.exe", L"C:\\Windows\\explorer.exe"},
  };
  const std::vector<std::string> asked = {
      "snapshot", "open 501", "open 502", "open 503", "close 503", "close 7000", "open event quit modify", "set 8000"};
  struct Case {
    const char* what;
    DWORD waitResult;
    int exitCode;
  } cases[] = {
      {"both end", WAIT_OBJECT_0, 0},
      {"one does not end in time", WAIT_TIMEOUT, 1},
      {"the wait fails", WAIT_FAILED, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    eventError = 0;
    waitResult = c.waitResult;
    EXPECT_EQ(QuitRunningCopies(5000, StandIns, Program), c.exitCode);
    std::vector<std::string> expected = asked;
    for (const char* line : {"wait 501 502 all 5000", "close 501", "close 502", "reset 8000", "close 8000"})
      expected.push_back(line);
    EXPECT_EQ(calls, expected);
  }
}

TEST(QuitCommand, CopiesThatCannotBeAskedOrAwaited) {
  waitResult = WAIT_OBJECT_0;
  struct Case {
    const char* what;
    std::vector<FakeProcess> processes;
    DWORD eventError;
    int exitCode;
    std::vector<std::string> calls;
  } cases[] = {
      {"none runs",
       {{504, L"explorer.exe", L"C:\\Windows\\explorer.exe"}},
       ERROR_FILE_NOT_FOUND,
       0,
       {"snapshot", "close 7000", "open event quit modify"}},
      // A copy still starting listens to nothing yet: it is awaited all the same.
      {"no request yet",
       {{501, L"tavrel.exe", L"C:\\Program Files\\Tavrel\\tavrel.exe"}},
       ERROR_FILE_NOT_FOUND,
       0,
       {"snapshot", "open 501", "close 7000", "open event quit modify", "wait 501 all 5000", "close 501"}},
      {"the request denied",
       {{501, L"tavrel.exe", L"C:\\Program Files\\Tavrel\\tavrel.exe"}},
       ERROR_ACCESS_DENIED,
       1,
       {"snapshot", "open 501", "close 7000", "open event quit modify", "wait 501 all 5000", "close 501"}},
      {"a copy that cannot be opened",
       {{501, L"tavrel.exe", nullptr}},
       0,
       1,
       {"snapshot", "open 501", "close 7000", "open event quit modify", "set 8000", "reset 8000", "close 8000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    processes = c.processes;
    eventError = c.eventError;
    calls.clear();
    EXPECT_EQ(QuitRunningCopies(5000, StandIns, Program), c.exitCode);
    EXPECT_EQ(calls, c.calls);
  }
}

// The running copy's side, for real: the request set from outside reaches its window's queue
// once, and only from a listener that made the event itself.
TEST(QuitListener, TheRequestReachesTheWindowAndAnEventMadeByAnotherIsRefused) {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const UINT message = WM_APP + 7;
  {
    QuitListener listener;
    std::string why;
    ASSERT_TRUE(listener.Start(window, message, why)) << why;
    QuitListener second;
    EXPECT_FALSE(second.Start(window, message, why));
    EXPECT_EQ(why, "the event exists already, made by another program");

    HANDLE request = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, QuitEventName);
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(::SetEvent(request));
    MSG msg;
    bool got = false;
    for (int i = 0; i < 500 && !got; i++) {
      got = ::PeekMessageW(&msg, window, message, message, PM_REMOVE);
      if (!got) ::Sleep(10);
    }
    EXPECT_TRUE(got);
    ::ResetEvent(request);
    ::CloseHandle(request);
    listener.Stop();
  }
  // Stopped: the event is gone with the listener's handle.
  EXPECT_EQ(::OpenEventW(EVENT_MODIFY_STATE, FALSE, QuitEventName), nullptr);
  ::DestroyWindow(window);
}

}  // namespace
}  // namespace tavrel
