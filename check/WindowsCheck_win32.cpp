#include "check/WindowsCheck.h"

#include "autostart/LogonTaskXml.h"
#include "bluetooth/BluetoothTransport_win32.h"

namespace tavrel {

std::vector<CheckLine> CheckThisPc(const std::string& iniPath, const RunningCopy& copy) {
  std::unique_ptr<CheckProbe> probe = CreateCheckProbe();
  std::unique_ptr<DeviceEnumerator> devices = CreateDeviceEnumerator();
  std::unique_ptr<ServiceControl> services = CreateServiceControl();
  std::unique_ptr<MonitorList> monitors = CreateMonitorList();
  std::unique_ptr<LogonTask> logonTask = CreateLogonTask(LogonTaskName);
  std::unique_ptr<PowerActions> powerActions = CreatePowerActions(nullptr);
  std::unique_ptr<SettingsStore> settings = CreateSettingsStore(iniPath);
  std::unique_ptr<SettingsFileSteps> files = CreateSettingsFileSteps();
  std::unique_ptr<LogClock> clock = CreateLogClock();
  WindowsCheckParts parts{*probe, *devices, *services, *monitors, *logonTask, *powerActions, *settings, *files, *clock};
  return CheckWindowsPc(parts, iniPath, copy);
}

}  // namespace tavrel
