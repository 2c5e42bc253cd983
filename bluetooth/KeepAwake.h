#pragma once
#include <memory>

namespace tavrel {

// Keeps the PC and its screens awake from a link's start to its end: a drive with only vehicle
// data brings no user input, and Windows' idle timers would sleep the PC or blank the car
// unit's screen mid-drive. The state belongs to the thread that holds it: the host thread.
class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  virtual bool Hold() = 0;  // false when the system refused
  virtual void Release() = 0;
  // The support log's line for a refusal.
  virtual const char* RefusedText() const { return "link: Windows refused to keep the PC and its screens awake"; }
};

// SetThreadExecutionState. Windows only.
std::unique_ptr<KeepAwake> CreateKeepAwake();

// A logind inhibitor, "sleep:idle" in "block" mode (org.freedesktop.login1.Manager.Inhibit on
// the system bus), held as the descriptor logind returns: closing it lets the PC sleep again.
// Linux only.
std::unique_ptr<KeepAwake> CreateLogindInhibitor();

}  // namespace tavrel
