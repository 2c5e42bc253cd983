#pragma once
#include <string>

#include "input/ButtonState.h"
#include "input/TouchReport.h"
#include "vehicle/VehicleFix.h"

namespace tavrel {

// The main window's detail area: the button states, the last touch command and the current
// fix, in one text with CR LF line ends. Touch values are shown as unsigned 16-bit numbers,
// so a missing coordinate reads 65535 and a negative point count a number above 32767.
std::string FormatDetailText(const ButtonState& buttons, const TouchReport& touch,
                             const VehicleFix& fix);

}  // namespace tavrel
