#pragma once
// tavreld's check: every item in the report's order.
#include <string>
#include <vector>

#include "bluetooth/KeepAwake.h"
#include "check/CheckReport.h"
#include "check/LinuxProbe.h"
#include "diag/LogClock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"

namespace tavrel {

struct LinuxCheckParts {
  LinuxProbe& probe;
  KeepAwake& inhibitor;
  SettingsStore& settings;
  SettingsFileSteps& files;
  LogClock& clock;
};

std::vector<CheckLine> CheckLinuxPc(LinuxCheckParts& parts, const std::string& iniPath);

// The same with this PC's parts. Linux only.
std::vector<CheckLine> CheckThisLinuxPc(const std::string& iniPath);

}  // namespace tavrel
