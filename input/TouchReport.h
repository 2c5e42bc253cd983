#pragma once
#include <cstdint>

namespace tavrel {

// The last decoded touch command; shown in the detail text. Never reset while the program runs.
struct TouchReport {
  std::int16_t pointCount = 0;  // byte 4, widened from a signed byte (0xFF becomes 0xFFFF)
  std::uint16_t durationMs = 0;
  std::uint16_t x1 = 0xFFFF;  // 0xFFFF: no coordinate
  std::uint16_t y1 = 0xFFFF;
  std::uint16_t x2 = 0xFFFF;
  std::uint16_t y2 = 0xFFFF;
};

}  // namespace tavrel
