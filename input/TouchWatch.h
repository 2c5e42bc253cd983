#pragma once
#include <cstdint>
#include <optional>

#include "input/ScreenPoint.h"

namespace tavrel {

// A position as the car unit reported it: touch units, 32768 per width or height of its screen.
struct TouchUnits {
  std::int32_t u = 0;
  std::int32_t v = 0;
  bool operator==(const TouchUnits&) const = default;
};

// One contact handed to touch injection.
struct TouchSeen {
  std::uint32_t pointerId = 0;  // the contact's number
  std::uint32_t flags = 0;      // PointerDown, PointerUpdate or PointerUp (TouchInjector.h)
  ScreenPoint injected;         // physical pixels of the virtual screen
  // Where the car unit reported it; none for a lift, which repeats the last injected position.
  std::optional<TouchUnits> reported;
  bool delivered = false;  // the injection call succeeded
  bool operator==(const TouchSeen&) const = default;
};

// Told of every contact the touch injector injects, on the connection worker's thread, right
// after the injection call. Must not block: no waiting for the user-interface thread.
class TouchWatch {
 public:
  virtual ~TouchWatch() = default;
  virtual void Touched(const TouchSeen& seen) = 0;
};

}  // namespace tavrel
