#include "power/PowerWatch_win32.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "diag/testing/RecordingSupportLog.h"
#include "power/PowerWatch.h"

namespace tavrel {
namespace {

// Stand-ins for the Windows functions: each call is written down with its arguments, and the
// results come from the case at hand. Nothing is powered off.
struct Script {
  bool openSucceeds = true;
  bool lookupSucceeds = true;
  DWORD lastErrorAfterAdjust = ERROR_SUCCESS;
  bool actionSucceeds = true;
};
Script script;
std::vector<std::string> calls;
TOKEN_PRIVILEGES adjusted;
bool actionFailed = false;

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
  actionFailed = false;
  return TRUE;  // also when not all privileges were assigned
}

// After a failed action the error is 1 (ERROR_INVALID_FUNCTION); otherwise what the adjustment left.
DWORD WINAPI StandInLastError() { return actionFailed ? 1 : script.lastErrorAfterAdjust; }

WINBOOL WINAPI StandInClose(HANDLE handle) {
  calls.push_back(std::string("CloseHandle ") + (handle == FakeToken ? "token" : "other"));
  return TRUE;
}

WINBOOL WINAPI StandInExit(UINT flags, DWORD reason) {
  calls.push_back("ExitWindowsEx " + Hex(flags) + " " + Hex(reason));
  actionFailed = !script.actionSucceeds;
  return script.actionSucceeds;
}

BOOLEAN WINAPI StandInSuspend(BOOLEAN hibernate, BOOLEAN force, BOOLEAN wakeEventsDisabled) {
  calls.push_back("SetSuspendState " + std::to_string(hibernate) + " " + std::to_string(force) + " " +
                  std::to_string(wakeEventsDisabled));
  actionFailed = !script.actionSucceeds;
  return script.actionSucceeds;
}

SYSTEM_POWER_CAPABILITIES capabilities;
BOOLEAN WINAPI StandInCapabilities(PSYSTEM_POWER_CAPABILITIES caps) {
  calls.push_back("GetPwrCapabilities");
  *caps = capabilities;
  return TRUE;
}

GUID activeScheme = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
DWORD consoleLockAc = 0;
DWORD consoleLockDc = 0;
DWORD WINAPI StandInActiveScheme(HKEY root, GUID** scheme) {
  calls.push_back(std::string("PowerGetActiveScheme ") + (root ? "key" : "none"));
  *scheme = &activeScheme;
  return ERROR_SUCCESS;
}
std::string ReadCall(const char* name, HKEY root, const GUID* scheme, const GUID* subgroup, const GUID* setting) {
  return std::string(name) + " " + (root ? "key" : "none") + " " + (scheme == &activeScheme ? "active" : "other") +
         " " + Hex(subgroup->Data1) + " " + Hex(setting->Data1);
}
DWORD WINAPI StandInReadAc(HKEY root, const GUID* scheme, const GUID* subgroup, const GUID* setting, LPDWORD value) {
  calls.push_back(ReadCall("PowerReadACValueIndex", root, scheme, subgroup, setting));
  *value = consoleLockAc;
  return ERROR_SUCCESS;
}
DWORD WINAPI StandInReadDc(HKEY root, const GUID* scheme, const GUID* subgroup, const GUID* setting, LPDWORD value) {
  calls.push_back(ReadCall("PowerReadDCValueIndex", root, scheme, subgroup, setting));
  *value = consoleLockDc;
  return ERROR_SUCCESS;
}
HLOCAL WINAPI StandInLocalFree(HLOCAL memory) {
  calls.push_back(std::string("LocalFree ") + (memory == &activeScheme ? "scheme" : "other"));
  return nullptr;
}

PowerCalls StandInCalls() {
  PowerCalls table;
  table.openProcessToken = StandInOpenToken;
  table.lookupPrivilegeValue = StandInLookup;
  table.adjustTokenPrivileges = StandInAdjust;
  table.getLastError = StandInLastError;
  table.closeHandle = StandInClose;
  table.exitWindowsEx = StandInExit;
  table.setSuspendState = StandInSuspend;
  table.getPwrCapabilities = StandInCapabilities;
  table.powerGetActiveScheme = StandInActiveScheme;
  table.powerReadACValueIndex = StandInReadAc;
  table.powerReadDCValueIndex = StandInReadDc;
  table.localFree = StandInLocalFree;
  return table;
}

std::unique_ptr<testing::RecordingSupportLog> log_;
testing::RecordingSupportLog& SupportLines() { return *log_; }

std::unique_ptr<PowerActions> StandInActions(const Script& s) {
  script = s;
  calls.clear();
  adjusted = {};
  actionFailed = false;
  log_ = std::make_unique<testing::RecordingSupportLog>();
  return CreatePowerActions(StandInCalls(), log_.get());
}

const std::string OpenTokenCall = "OpenProcessToken this process 0x28";  // TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY
const std::string LookupCall = "LookupPrivilegeValueW local SeShutdownPrivilege";
const std::string AdjustCall = "AdjustTokenPrivileges token 0 0 none none";
const std::string CloseHandleCall = "CloseHandle token";
// EWX_POWEROFF | EWX_FORCEIFHUNG (never with EWX_FORCE); SHTDN_REASON_FLAG_PLANNED with major and
// minor "other"
const std::string PowerOffCall = "ExitWindowsEx 0x18 0x80000000";
const std::vector<std::string> PrivilegeCalls = {OpenTokenCall, LookupCall, AdjustCall, CloseHandleCall};

std::vector<std::string> After(std::vector<std::string> first, const std::string& call) {
  first.push_back(call);
  return first;
}

// Every action enables the shutdown privilege first; SetSuspendState fails without it just
// as ExitWindowsEx does. Without the privilege no action is called.
TEST(PowerActionsWin32, EachActionEnablesThePrivilegeFirst) {
  struct Case {
    const char* name;
    Script script;
    int result;
    std::vector<std::string> calls;  // before the action's own call
    std::string log;
  };
  const Case cases[] = {
      {"all succeed", {}, 1, PrivilegeCalls, ""},
      {"token not opened", {false, true, ERROR_SUCCESS}, 0, {OpenTokenCall}, "OpenProcessToken failed"},
      {"privilege unknown",
       {true, false, ERROR_SUCCESS},
       0,
       {OpenTokenCall, LookupCall, CloseHandleCall},
       "LookupPrivilegeValueW failed"},
      // The privilege is not held (no administrator): the adjustment "succeeds" all the same.
      {"privilege not held",
       {true, true, ERROR_NOT_ALL_ASSIGNED},
       0,
       PrivilegeCalls,
       "power action: the shutdown privilege was not enabled, error 1300"},
  };
  struct Action {
    int mode;
    std::string call;
  };
  const Action actions[] = {{1, PowerOffCall}, {2, "SetSuspendState 1 0 0"}, {3, "SetSuspendState 0 0 0"}};
  for (const Action& action : actions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "mode " << action.mode << ", " << c.name);
      auto power = StandInActions(c.script);
      int result = action.mode == 1 ? power->ShutDownWindows() : power->SetSuspendState(action.mode == 2);
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(calls, c.result ? After(c.calls, action.call) : c.calls);
      if (c.script.lookupSucceeds && c.script.openSucceeds) {
        EXPECT_EQ(adjusted.PrivilegeCount, 1u);
        EXPECT_EQ(adjusted.Privileges[0].Luid.LowPart, ShutdownLuid.LowPart);
        EXPECT_EQ(adjusted.Privileges[0].Luid.HighPart, ShutdownLuid.HighPart);
        EXPECT_EQ(adjusted.Privileges[0].Attributes, 2u);  // SE_PRIVILEGE_ENABLED
      }
      if (!c.log.empty()) {
        ASSERT_EQ(SupportLines().Texts().size(), 1u);
        EXPECT_NE(SupportLines().Texts()[0].find(c.log), std::string::npos) << SupportLines().Texts()[0];
      }
    }
  }
}

TEST(PowerActionsWin32, TheActionsResultAndErrorGoToTheLog) {
  for (bool succeeds : {true, false}) {
    Script s;
    s.actionSucceeds = succeeds;
    auto power = StandInActions(s);
    power->ShutDownWindows();
    power->SetSuspendState(true);
    power->SetSuspendState(false);
    if (succeeds) {
      EXPECT_EQ(SupportLines().Texts(), (std::vector<std::string>{
                                            "power action: ExitWindowsEx started",
                                            "power action: SetSuspendState (hibernate) succeeded",
                                            "power action: SetSuspendState (suspend) succeeded",
                                        }));
    } else {
      EXPECT_EQ(SupportLines().Texts(), (std::vector<std::string>{
                                            "power action: ExitWindowsEx failed, error 1",
                                            "power action: SetSuspendState (hibernate) failed, error 1",
                                            "power action: SetSuspendState (suspend) failed, error 1",
                                        }));
    }
  }
}

TEST(PowerActionsWin32, TakePowerActionPicksTheCallByMode) {
  struct Case {
    int mode;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {1, After(PrivilegeCalls, PowerOffCall)},
      {2, After(PrivilegeCalls, "SetSuspendState 1 0 0")},
      {3, After(PrivilegeCalls, "SetSuspendState 0 0 0")},
      {4, {}},
      {0, {}},
  };
  for (const Case& c : cases) {
    auto actions = StandInActions({});
    TakePowerAction(c.mode, *actions);
    EXPECT_EQ(calls, c.calls) << "mode " << c.mode;
  }
}

// Hibernation needs S4 and the hibernation file; sleep needs S3, which Modern Standby lacks.
TEST(PowerActionsWin32, GetPwrCapabilitiesTellsWhetherTheActionExists) {
  struct Case {
    const char* name;
    BOOLEAN s3, s4, hiberFile, modernStandby;
    int mode;
    bool has;
    std::string why;
  };
  const Case cases[] = {
      {"hibernate", 1, 1, 1, 0, 2, true, ""},
      {"hibernation off", 1, 1, 0, 0, 2, false,
       "hibernation is turned off (no hibernation file; powercfg /hibernate on)"},
      {"no S4", 1, 0, 0, 0, 2, false, "no hibernation (S4) on this PC"},
      {"sleep", 1, 1, 1, 0, 3, true, ""},
      {"Modern Standby", 0, 1, 1, 1, 3, false, "no sleep (S3): this PC has Modern Standby"},
      {"no S3", 0, 1, 1, 0, 3, false, "no sleep (S3) on this PC"},
      {"shut down always", 0, 0, 0, 1, 1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    capabilities = {};
    capabilities.SystemS3 = c.s3;
    capabilities.SystemS4 = c.s4;
    capabilities.HiberFilePresent = c.hiberFile;
    capabilities.spare2[2] = c.modernStandby;  // AoAc
    auto actions = StandInActions({});
    std::string why;
    EXPECT_EQ(actions->HasAction(c.mode, why), c.has);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(calls, (std::vector<std::string>{"GetPwrCapabilities"}));
  }
}

// The console-lock setting of the active scheme, plugged in and on battery; without the
// readers (Wine) it is unknown.
TEST(PowerActionsWin32, SignInOnWakeIsReadFromTheActivePowerScheme) {
  const std::vector<std::string> reads = {
      "PowerGetActiveScheme none",
      "PowerReadACValueIndex none active 0xfea3413e 0xe796bdb",
      "PowerReadDCValueIndex none active 0xfea3413e 0xe796bdb",
      "LocalFree scheme",
  };
  struct Case {
    DWORD ac, dc;
    std::string line;
  };
  const Case cases[] = {
      {0, 0, "power: sign-in on wake: not required (plugged in 0, on battery 0)"},
      {1, 0,
       "power: sign-in on wake: required; touch and keys cannot reach the sign-in screen (plugged in 1, on "
       "battery 0)"},
      {0, 1,
       "power: sign-in on wake: required; touch and keys cannot reach the sign-in screen (plugged in 0, on "
       "battery 1)"},
  };
  for (const Case& c : cases) {
    consoleLockAc = c.ac;
    consoleLockDc = c.dc;
    calls.clear();
    testing::RecordingSupportLog log;
    LogWakeSignIn(StandInCalls(), &log);
    EXPECT_EQ(calls, reads);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
  }
  PowerCalls withoutReaders = StandInCalls();
  withoutReaders.powerReadACValueIndex = nullptr;
  withoutReaders.powerReadDCValueIndex = nullptr;
  testing::RecordingSupportLog log;
  LogWakeSignIn(withoutReaders, &log);
  EXPECT_EQ(log.Texts(),
            std::vector<std::string>{"power: sign-in on wake: unknown (the power settings cannot be read)"});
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
