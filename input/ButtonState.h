#pragma once
#include <cstdint>

namespace tavrel {

// The pending button press and the last state byte of each button; shown in the detail text.
// Never reset while the program runs.
struct ButtonState {
  std::uint8_t last = 0;  // 0 none or home, 1 menu pressed, 2 back pressed, 0xFF acted upon
  std::uint8_t home = 0;
  std::uint8_t menu = 0;
  std::uint8_t back = 0;
};

}  // namespace tavrel
