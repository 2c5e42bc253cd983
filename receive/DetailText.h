#pragma once
#include <array>
#include <string_view>

#include "input/ButtonState.h"
#include "input/TouchReport.h"
#include "vehicle/VehicleFix.h"

namespace tavrel {

// Room for the longest detail text any values give: each of the four doubles printed with
// six decimals takes at most 317 characters (-DBL_MAX), every other field a few.
inline constexpr std::size_t DetailTextCapacity = 1536;
using DetailTextBuffer = std::array<char, DetailTextCapacity>;

// The main window's detail area: the button states, the last touch command and the current
// fix, in one text with CR LF line ends. Touch values are shown as unsigned 16-bit numbers,
// so a missing coordinate reads 65535 and a negative point count a number above 32767.
// Formatted into `buffer` (nothing allocated); the text stays valid until its next use.
std::string_view FormatDetailText(const ButtonState& buttons, const TouchReport& touch, const VehicleFix& fix,
                                  DetailTextBuffer& buffer);

}  // namespace tavrel
