#include "check/LinuxCheck.h"

#include "check/LastLink.h"
#include "check/LinuxItems.h"
#include "check/SettingsItems.h"
#include "settings/AppConfig.h"

namespace tavrel {

std::vector<CheckLine> CheckLinuxPc(LinuxCheckParts& parts, const std::string& iniPath) {
  const AppConfig config = ReadAppConfig(parts.settings);
  std::string bytes;
  const bool fileRead = !iniPath.empty() && parts.files.ReadAll(iniPath, bytes) == SettingsFileSteps::ReadResult::Read;
  const BluezObjects bluez = parts.probe.Bluez();

  std::vector<CheckLine> lines;
  lines.push_back(CheckBluetoothd(bluez));
  lines.push_back(CheckAdapter(bluez));
  lines.push_back(CheckCarUnitLinux(bluez));
  lines.push_back(CheckUinput(parts.probe.Access("/dev/uinput")));
  for (CheckLine& line : CheckDevicePorts(config.nmea, parts.probe)) lines.push_back(std::move(line));
  lines.push_back(CheckGpsdFeed(config.nmea));
  lines.push_back(CheckInhibit(parts.inhibitor));
  lines.push_back(CheckService(parts.probe.UnitEnabled(), parts.probe.Lingers()));
  lines.push_back(CheckSettings(parts.settings, iniPath, fileRead, TextId::CheckSettingsOutOfRangeLinux,
                                {{"config", "rfcomm_channel", 1, 30, 22}}));
  lines.push_back(CheckLink(parts.files, LastLinkPath(iniPath), parts.clock));
  return lines;
}

}  // namespace tavrel
