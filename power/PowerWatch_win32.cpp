#include "power/PowerWatch.h"

#include "base/SystemLibrary_win32.h"
#include "power/PowerWatch_win32.h"  // windows.h and powrprof.h, which has no include guard

namespace tavrel {
namespace {

BOOL CALLBACK CollectMonitor(HMONITOR, HDC, LPRECT rect, LPARAM list) {
  reinterpret_cast<std::vector<MonitorRect>*>(list)->push_back({rect->left, rect->top, rect->right, rect->bottom});
  return TRUE;  // visit every monitor
}

class SystemMonitorList final : public MonitorList {
 public:
  std::vector<MonitorRect> Monitors() override {
    std::vector<MonitorRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
  }
};

class SystemPowerActions final : public PowerActions {
 public:
  SystemPowerActions(const PowerCalls& calls, SupportLog* log) : calls_(calls), log_(log) {}

  int ShutDownWindows() override {
    if (!EnableShutdownPrivilege()) return 0;
    // Success only means that the shut-down has begun: programs may still hold it up.
    BOOL started = calls_.exitWindowsEx(PowerOffFlags, PowerOffReason);
    LogResult("ExitWindowsEx", started != FALSE, "started");
    return 1;
  }

  int SetSuspendState(bool hibernate) override {
    if (!calls_.setSuspendState) {
      WriteLogLine(log_, "power action: SetSuspendState is missing from powrprof.dll");
      return 0;
    }
    if (!EnableShutdownPrivilege()) return 0;
    BOOLEAN done = calls_.setSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE);
    LogResult(hibernate ? "SetSuspendState (hibernate)" : "SetSuspendState (suspend)", done != FALSE, "succeeded");
    return 1;
  }

  bool HasAction(int powerOffMode, std::string& why) override {
    SYSTEM_POWER_CAPABILITIES caps = {};
    if (!calls_.getPwrCapabilities || !calls_.getPwrCapabilities(&caps)) {
      WriteLogLine(log_, "power: GetPwrCapabilities failed, error %lu", calls_.getLastError());
      return true;  // unknown: the action is tried when its time comes
    }
    return CapabilitiesHaveAction(caps, powerOffMode, why);
  }

 private:
  // Each action needs the privilege enabled in the process token; false (and logged) when it
  // cannot be, as without administrator rights.
  bool EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!calls_.openProcessToken(GetCurrentProcess(), ShutdownTokenAccess, &token)) {
      WriteLogLine(log_, "power action: OpenProcessToken failed, error %lu", calls_.getLastError());
      return false;
    }
    LUID shutdownPrivilege = {};
    if (!calls_.lookupPrivilegeValue(nullptr, ShutdownPrivilegeName, &shutdownPrivilege)) {
      WriteLogLine(log_, "power action: LookupPrivilegeValueW failed, error %lu", calls_.getLastError());
      calls_.closeHandle(token);
      return false;
    }
    TOKEN_PRIVILEGES privileges = ShutdownPrivilegeEnabled(shutdownPrivilege);
    calls_.adjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // ERROR_NOT_ALL_ASSIGNED arrives with a successful result: only GetLastError tells.
    DWORD error = calls_.getLastError();
    calls_.closeHandle(token);
    if (error != ERROR_SUCCESS) {
      WriteLogLine(log_, "power action: the shutdown privilege was not enabled, error %lu", error);
      return false;
    }
    return true;
  }

  void LogResult(const char* call, bool done, const char* doneText) {
    if (done) {
      WriteLogLine(log_, "power action: %s %s", call, doneText);
    } else {
      WriteLogLine(log_, "power action: %s failed, error %lu", call, calls_.getLastError());
    }
  }

  const PowerCalls calls_;
  SupportLog* log_;
};

}  // namespace

TOKEN_PRIVILEGES ShutdownPrivilegeEnabled(LUID shutdownPrivilege) {
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Luid = shutdownPrivilege;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  return privileges;
}

bool CapabilitiesHaveAction(const SYSTEM_POWER_CAPABILITIES& caps, int powerOffMode, std::string& why) {
  // MinGW's record calls the Modern Standby flag (AoAc) spare2[2].
  const bool modernStandby = caps.spare2[2] != 0;
  switch (powerOffMode) {
    case 2:
      if (!caps.SystemS4) {
        why = "no hibernation (S4) on this PC";
        return false;
      }
      if (!caps.HiberFilePresent) {
        why = "hibernation is turned off (no hibernation file; powercfg /hibernate on)";
        return false;
      }
      return true;
    case 3:
      if (!caps.SystemS3) {
        why = modernStandby ? "no sleep (S3): this PC has Modern Standby" : "no sleep (S3) on this PC";
        return false;
      }
      return true;
    default: return true;
  }
}

void LogWakeSignIn(const PowerCalls& calls, SupportLog* log) {
  if (!log) return;
  GUID* scheme = nullptr;
  if (!calls.powerGetActiveScheme || !calls.powerReadACValueIndex || !calls.powerReadDCValueIndex ||
      calls.powerGetActiveScheme(nullptr, &scheme) != ERROR_SUCCESS || !scheme) {
    WriteLogLine(log, "power: sign-in on wake: unknown (the power settings cannot be read)");
    return;
  }
  DWORD ac = 0;
  DWORD dc = 0;
  DWORD acError = calls.powerReadACValueIndex(nullptr, scheme, &NoSubgroup, &ConsoleLockSetting, &ac);
  DWORD dcError = calls.powerReadDCValueIndex(nullptr, scheme, &NoSubgroup, &ConsoleLockSetting, &dc);
  calls.localFree(scheme);
  if (acError != ERROR_SUCCESS || dcError != ERROR_SUCCESS) {
    WriteLogLine(log, "power: sign-in on wake: unknown (errors %lu, %lu)", acError, dcError);
    return;
  }
  // Touch and keys cannot reach the sign-in screen: after a resume the car unit could do nothing.
  WriteLogLine(log, "power: sign-in on wake: %s (plugged in %lu, on battery %lu)",
               ac || dc ? "required; touch and keys cannot reach the sign-in screen" : "not required", ac, dc);
}

PowerCalls SystemPowerCalls() {
  PowerCalls calls;
  calls.setSuspendState = SystemFunction<decltype(&::SetSuspendState)>(L"powrprof.dll", "SetSuspendState");
  calls.getPwrCapabilities = SystemFunction<decltype(&::GetPwrCapabilities)>(L"powrprof.dll", "GetPwrCapabilities");
  calls.powerGetActiveScheme =
      SystemFunction<decltype(&::PowerGetActiveScheme)>(L"powrprof.dll", "PowerGetActiveScheme");
  calls.powerReadACValueIndex = SystemFunction<PowerReadValueIndexFn>(L"powrprof.dll", "PowerReadACValueIndex");
  calls.powerReadDCValueIndex = SystemFunction<PowerReadValueIndexFn>(L"powrprof.dll", "PowerReadDCValueIndex");
  return calls;
}

std::unique_ptr<PowerActions> CreatePowerActions(const PowerCalls& calls, SupportLog* log) {
  return std::make_unique<SystemPowerActions>(calls, log);
}

std::unique_ptr<MonitorList> CreateMonitorList() { return std::make_unique<SystemMonitorList>(); }
std::unique_ptr<PowerActions> CreatePowerActions(SupportLog* log) {
  return CreatePowerActions(SystemPowerCalls(), log);
}
void LogWakeSignIn(SupportLog* log) { LogWakeSignIn(SystemPowerCalls(), log); }

}  // namespace tavrel
