#include "power/PowerWatch.h"

#include <windows.h>
#include <powrprof.h>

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
  int ShutDownWindows() override {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return 0;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      CloseHandle(token);
      return 0;
    }
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // ERROR_NOT_ALL_ASSIGNED arrives with a successful result: only GetLastError tells.
    if (GetLastError() != ERROR_SUCCESS) {
      CloseHandle(token);
      return 0;
    }
    CloseHandle(token);
    ExitWindowsEx(EWX_POWEROFF | EWX_FORCE, 0);
    return 1;
  }

  void SetSuspendState(bool hibernate) override { ::SetSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE); }
};

}  // namespace

std::unique_ptr<MonitorList> CreateSystemMonitorList() { return std::make_unique<SystemMonitorList>(); }
std::unique_ptr<PowerActions> CreateSystemPowerActions() { return std::make_unique<SystemPowerActions>(); }

}  // namespace tavrel
