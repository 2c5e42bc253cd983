#pragma once
#include <string>
#include <string_view>

#include "diag/LogClock.h"

namespace tavrel {

// One line of the support log file: "2026-12-15 06:39:18.123 text" and CR LF. The text stays
// on its line: a run of blanks that holds a line break becomes one space (none at either
// end), other control characters but the tab become '?'.
std::string FormatLogLine(const LocalTime& time, std::string_view text);

}  // namespace tavrel
