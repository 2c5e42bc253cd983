#include "power/PowerWatch_win32.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "power/PowerWatch.h"

namespace tavrel {
namespace {

// Stand-ins for the Windows functions: each call is written down with its arguments, and the
// results come from the case at hand. Nothing is powered off.
struct Script {
  bool openSucceeds = true;
  bool lookupSucceeds = true;
  DWORD lastErrorAfterAdjust = ERROR_SUCCESS;
};
Script script;
std::vector<std::string> calls;
TOKEN_PRIVILEGES adjusted;

const HANDLE FakeToken = reinterpret_cast<HANDLE>(0x5150);
constexpr LUID ShutdownLuid = {0x13, 0x7};

std::string Hex(unsigned long long v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

std::string Narrow(const wchar_t* w) {
  std::string s;
  for (; w && *w; ++w) s += static_cast<char>(*w);
  return s;
}

WINBOOL WINAPI StandInOpenToken(HANDLE process, DWORD access, PHANDLE token) {
  calls.push_back("OpenProcessToken " + std::string(process == GetCurrentProcess() ? "this process" : "other") + " " +
                  Hex(access));
  if (!script.openSucceeds) return FALSE;
  *token = FakeToken;
  return TRUE;
}

WINBOOL WINAPI StandInLookup(LPCWSTR system, LPCWSTR name, PLUID luid) {
  calls.push_back("LookupPrivilegeValueW " + std::string(system ? Narrow(system) : "local") + " " + Narrow(name));
  if (!script.lookupSucceeds) return FALSE;
  *luid = ShutdownLuid;
  return TRUE;
}

WINBOOL WINAPI StandInAdjust(HANDLE token, WINBOOL disableAll, PTOKEN_PRIVILEGES state, DWORD bufferLength,
                             PTOKEN_PRIVILEGES previous, PDWORD returnLength) {
  calls.push_back("AdjustTokenPrivileges " + std::string(token == FakeToken ? "token" : "other") + " " +
                  std::to_string(disableAll) + " " + std::to_string(bufferLength) + " " +
                  (previous ? "previous" : "none") + " " + (returnLength ? "length" : "none"));
  adjusted = *state;
  return TRUE;  // also when not all privileges were assigned
}

DWORD WINAPI StandInLastError() { return script.lastErrorAfterAdjust; }

WINBOOL WINAPI StandInClose(HANDLE handle) {
  calls.push_back(std::string("CloseHandle ") + (handle == FakeToken ? "token" : "other"));
  return TRUE;
}

WINBOOL WINAPI StandInExit(UINT flags, DWORD reason) {
  calls.push_back("ExitWindowsEx " + Hex(flags) + " " + std::to_string(reason));
  return TRUE;
}

BOOLEAN WINAPI StandInSuspend(BOOLEAN hibernate, BOOLEAN force, BOOLEAN wakeEventsDisabled) {
  calls.push_back("SetSuspendState " + std::to_string(hibernate) + " " + std::to_string(force) + " " +
                  std::to_string(wakeEventsDisabled));
  return TRUE;
}

std::unique_ptr<PowerActions> StandInActions(const Script& s) {
  script = s;
  calls.clear();
  adjusted = {};
  return CreatePowerActions(
      {StandInOpenToken, StandInLookup, StandInAdjust, StandInLastError, StandInClose, StandInExit, StandInSuspend});
}

const std::string OpenTokenCall = "OpenProcessToken this process 0x28";  // TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY
const std::string LookupCall = "LookupPrivilegeValueW local SeShutdownPrivilege";
const std::string AdjustCall = "AdjustTokenPrivileges token 0 0 none none";
const std::string CloseHandleCall = "CloseHandle token";
const std::string PowerOffCall = "ExitWindowsEx 0xc 0";  // EWX_POWEROFF | EWX_FORCE, reason 0

TEST(PowerActionsWin32, ShutDownEnablesThePrivilegeThenPowersOff) {
  struct Case {
    const char* name;
    Script script;
    int result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"all succeed", {}, 1, {OpenTokenCall, LookupCall, AdjustCall, CloseHandleCall, PowerOffCall}},
      {"token not opened", {false, true, ERROR_SUCCESS}, 0, {OpenTokenCall}},
      {"privilege unknown", {true, false, ERROR_SUCCESS}, 0, {OpenTokenCall, LookupCall, CloseHandleCall}},
      // The privilege is not held (no administrator): the adjustment "succeeds" all the same.
      {"privilege not held",
       {true, true, ERROR_NOT_ALL_ASSIGNED},
       0,
       {OpenTokenCall, LookupCall, AdjustCall, CloseHandleCall}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto actions = StandInActions(c.script);
    EXPECT_EQ(actions->ShutDownWindows(), c.result);
    EXPECT_EQ(calls, c.calls);
    if (c.script.lookupSucceeds && c.script.openSucceeds) {
      EXPECT_EQ(adjusted.PrivilegeCount, 1u);
      EXPECT_EQ(adjusted.Privileges[0].Luid.LowPart, ShutdownLuid.LowPart);
      EXPECT_EQ(adjusted.Privileges[0].Luid.HighPart, ShutdownLuid.HighPart);
      EXPECT_EQ(adjusted.Privileges[0].Attributes, 2u);  // SE_PRIVILEGE_ENABLED
    }
  }
}

TEST(PowerActionsWin32, HibernateAndSuspendNeitherForceNorDisableWakeEvents) {
  auto actions = StandInActions({});
  actions->SetSuspendState(true);
  actions->SetSuspendState(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"SetSuspendState 1 0 0", "SetSuspendState 0 0 0"}));
}

TEST(PowerActionsWin32, TakePowerActionPicksTheCallByMode) {
  const std::vector<std::string> shutDown = {OpenTokenCall, LookupCall, AdjustCall, CloseHandleCall, PowerOffCall};
  struct Case {
    int mode;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {1, shutDown}, {2, {"SetSuspendState 1 0 0"}}, {3, {"SetSuspendState 0 0 0"}}, {4, {}}, {0, {}},
  };
  for (const Case& c : cases) {
    auto actions = StandInActions({});
    TakePowerAction(c.mode, *actions);
    EXPECT_EQ(calls, c.calls) << "mode " << c.mode;
  }
}

// The name is the one Windows knows: the real lookup finds the shutdown privilege (19).
TEST(PowerActionsWin32, PrivilegeNameIsKnownToWindows) {
  LUID luid = {};
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, ShutdownPrivilegeName, &luid));
  EXPECT_EQ(luid.LowPart, 19u);
  EXPECT_EQ(luid.HighPart, 0);

  const TOKEN_PRIVILEGES state = ShutdownPrivilegeEnabled(luid);
  EXPECT_EQ(state.PrivilegeCount, 1u);
  EXPECT_EQ(state.Privileges[0].Luid.LowPart, 19u);
  EXPECT_EQ(state.Privileges[0].Attributes, 2u);
}

}  // namespace
}  // namespace tavrel
