#pragma once
#include <memory>

namespace tavrel {

// Keeps the PC and its screens awake from a link's start to its end: a drive with only vehicle
// data brings no user input, and Windows' idle timers would sleep the PC or blank the car
// unit's screen mid-drive. The state belongs to the thread that holds it: the host thread.
class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  virtual bool Hold() = 0;  // false when Windows refused
  virtual void Release() = 0;
};

// SetThreadExecutionState. Windows only.
std::unique_ptr<KeepAwake> CreateKeepAwake();

}  // namespace tavrel
