#include "power/PowerWatch.h"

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
  explicit SystemPowerActions(const PowerCalls& calls) : calls_(calls) {}

  int ShutDownWindows() override {
    HANDLE token = nullptr;
    if (!calls_.openProcessToken(GetCurrentProcess(), ShutdownTokenAccess, &token)) return 0;
    LUID shutdownPrivilege = {};
    if (!calls_.lookupPrivilegeValue(nullptr, ShutdownPrivilegeName, &shutdownPrivilege)) {
      calls_.closeHandle(token);
      return 0;
    }
    TOKEN_PRIVILEGES privileges = ShutdownPrivilegeEnabled(shutdownPrivilege);
    calls_.adjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // ERROR_NOT_ALL_ASSIGNED arrives with a successful result: only GetLastError tells.
    if (calls_.getLastError() != ERROR_SUCCESS) {
      calls_.closeHandle(token);
      return 0;
    }
    calls_.closeHandle(token);
    calls_.exitWindowsEx(PowerOffFlags, PowerOffReason);
    return 1;
  }

  void SetSuspendState(bool hibernate) override { calls_.setSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE); }

 private:
  const PowerCalls calls_;
};

}  // namespace

TOKEN_PRIVILEGES ShutdownPrivilegeEnabled(LUID shutdownPrivilege) {
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Luid = shutdownPrivilege;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  return privileges;
}

std::unique_ptr<PowerActions> CreatePowerActions(const PowerCalls& calls) {
  return std::make_unique<SystemPowerActions>(calls);
}

std::unique_ptr<MonitorList> CreateMonitorList() { return std::make_unique<SystemMonitorList>(); }
std::unique_ptr<PowerActions> CreatePowerActions() { return CreatePowerActions(PowerCalls{}); }

}  // namespace tavrel
