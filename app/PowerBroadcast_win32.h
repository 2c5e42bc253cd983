#pragma once
// What the main window does with WM_POWERBROADCAST. Windows only.
#include <windows.h>

#include "link/SharedFlags.h"

namespace tavrel {

// PBT_APMRESUMEAUTOMATIC, sent on every resume from sleep or hibernation, with or without a
// user: the host starts a fresh listening cycle at once, and a paused wait resumes (the car
// unit will be back when the car is). True when it was a resume; the window then hides the
// resume button.
bool NotePowerBroadcast(WPARAM event, SharedFlags& flags);

}  // namespace tavrel
