#pragma once
// The check of a Windows PC: every item in the report's order, through the program's seams.
#include <optional>
#include <string>
#include <vector>

#include "autostart/LogonTask.h"
#include "bluetooth/CarUnitFinder.h"
#include "bluetooth/ServiceControl.h"
#include "check/CheckProbe.h"
#include "check/CheckReport.h"
#include "diag/LogClock.h"
#include "power/PowerWatch.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"

namespace tavrel {

struct WindowsCheckParts {
  CheckProbe& probe;
  DeviceEnumerator& devices;
  ServiceControl& services;
  MonitorList& monitors;
  LogonTask& logonTask;
  PowerActions& powerActions;
  SettingsStore& settings;
  SettingsFileSteps& files;
  LogClock& clock;
};

std::vector<CheckLine> CheckWindowsPc(WindowsCheckParts& parts, const std::string& iniPath, const RunningCopy& copy);

// The same with this PC's parts. Windows only.
std::vector<CheckLine> CheckThisPc(const std::string& iniPath, const RunningCopy& copy);

}  // namespace tavrel
