#pragma once
#include <cstdint>

namespace tavrel {

// A monitor's whole rectangle (rcMonitor), physical pixels of the virtual screen (the process
// is per-monitor DPI aware, so a scaled monitor beside the car unit's changes neither). Shared
// by the touch target and the power watch's look for the car unit's monitor.
struct MonitorRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

}  // namespace tavrel
