#pragma once
#include <cstdint>

namespace tavrel {

// A position in physical pixels of the virtual screen.
struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

}  // namespace tavrel
