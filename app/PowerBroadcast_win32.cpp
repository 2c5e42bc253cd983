#include "app/PowerBroadcast_win32.h"

namespace tavrel {

bool NotePowerBroadcast(WPARAM event, SharedFlags& flags) {
  // PBT_APMRESUMESUSPEND follows only when a user is there; the automatic one always comes.
  if (event != PBT_APMRESUMEAUTOMATIC) return false;
  flags.powerResumed = 1;
  flags.waitPaused = 0;
  return true;
}

}  // namespace tavrel
