#pragma once
// The NMEA ports of the Windows check: one line per configured port.
#include <optional>
#include <string>
#include <vector>

#include "check/CheckProbe.h"
#include "check/CheckReport.h"
#include "settings/AppConfig.h"

namespace tavrel {

// A port is opened for a moment only when no copy of Tavrel runs; inside the running copy its
// writers' state is asked.
std::vector<CheckLine> CheckNmeaPorts(const NmeaSettings& nmea, CheckProbe& probe, const RunningCopy& copy);

}  // namespace tavrel
