#include "check/LinuxCheck.h"

namespace tavrel {

std::vector<CheckLine> CheckThisLinuxPc(const std::string& iniPath) {
  std::unique_ptr<LinuxProbe> probe = CreateLinuxProbe();
  std::unique_ptr<KeepAwake> inhibitor = CreateLogindOnlyInhibitor();
  std::unique_ptr<SettingsStore> settings = CreateSettingsStore(iniPath);
  std::unique_ptr<SettingsFileSteps> files = CreateSettingsFileSteps();
  std::unique_ptr<LogClock> clock = CreateLogClock();
  LinuxCheckParts parts{*probe, *inhibitor, *settings, *files, *clock};
  return CheckLinuxPc(parts, iniPath);
}

}  // namespace tavrel
