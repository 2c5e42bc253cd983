#pragma once
#include "settings/AppConfig.h"

namespace tavrel {

// The power watch's share of the main dialog's start and stop (the watch itself in the
// product, a recording fake in the tests of the order).
class PowerPart {
 public:
  virtual ~PowerPart() = default;
  // Stores the mode and the wait for the watch, sets powerWatchRunning and starts the thread.
  // False when no thread could be made.
  virtual bool StartPowerWatch(const PowerSettings& settings) = 0;
  // Clears powerWatchRunning, waits one tick for the thread and ends it by force if need be.
  virtual void StopPowerWatch() = 0;
};

}  // namespace tavrel
