#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/carunit-sim/Step.h"

namespace tavrel::sim {

// Parses a script: one frame per line,
//   COMMAND [DATA...] [delay=MS] [split[=N]] [corrupt] [expect=FRAME|none] [repeat=N]
// with bytes in hex, "wait MS" lines, blank lines and # comments. On an error returns false
// and sets error to "line N: what is wrong"; steps are then unchanged.
bool ParseScript(std::string_view text, std::vector<Step>& steps, std::string& error);

}  // namespace tavrel::sim
