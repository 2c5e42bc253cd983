#include "check/WindowsCheck.h"

#include "check/BluetoothItems.h"
#include "check/LastLink.h"
#include "check/PcItems.h"
#include "check/PortItems.h"
#include "check/SettingsItems.h"
#include "settings/AppConfig.h"

namespace tavrel {

std::vector<CheckLine> CheckWindowsPc(WindowsCheckParts& parts, const std::string& iniPath, const RunningCopy& copy) {
  const AppConfig config = ReadAppConfig(parts.settings);
  std::string bytes;
  const bool fileRead = !iniPath.empty() && parts.files.ReadAll(iniPath, bytes) == SettingsFileSteps::ReadResult::Read;

  std::vector<CheckLine> lines;
  lines.push_back(CheckAdmin(parts.probe.Elevated()));
  lines.push_back(CheckBluetoothRadio(parts.probe.Radio()));
  lines.push_back(CheckCarUnit(parts.devices, config.btAuthenticate > 0));
  lines.push_back(CheckHandsFree(parts.services));
  for (CheckLine& line : CheckNmeaPorts(config.nmea, parts.probe, copy)) lines.push_back(std::move(line));
  lines.push_back(CheckCarUnitMonitor(parts.monitors, parts.probe));
  lines.push_back(CheckLogonTask(parts.logonTask));
  lines.push_back(CheckPowerAction(parts.powerActions, config.power.autoPowerOff));
  lines.push_back(CheckSettings(parts.settings, iniPath, fileRead, TextId::CheckSettingsOutOfRange));
  lines.push_back(CheckLink(parts.files, LastLinkPath(iniPath), parts.clock));
  return lines;
}

}  // namespace tavrel
