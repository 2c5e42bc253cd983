#pragma once
#include <functional>
#include <memory>
#include <string>

namespace tavrel {

// Keeps the PC and its screens awake from a link's start to its end: a drive with only vehicle
// data brings no user input, and Windows' idle timers would sleep the PC or blank the car
// unit's screen mid-drive. The state belongs to the thread that holds it: the host thread.
class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  virtual bool Hold() = 0;  // false when the system refused (nothing is then held)
  virtual void Release() = 0;
  // The support log's line for a hold, saying what is held.
  virtual std::string HeldText() const { return "link: the PC and its screens are kept awake"; }
  // The support log's line for a refusal.
  virtual const char* RefusedText() const { return "link: Windows refused to keep the PC and its screens awake"; }
};

// SetThreadExecutionState. Windows only.
std::unique_ptr<KeepAwake> CreateKeepAwake();

// Two logind inhibitors in "block" mode, "sleep" and "idle" (org.freedesktop.login1.Manager.
// Inhibit on the system bus; polkit checks a combined "sleep:idle" as the lid switch's
// action), held as the descriptors logind returns: closing them lets the PC sleep again. logind
// ignores them for requests of the user's own session (the desktop's Suspend menu, its suspend
// after idle), so the desktop session is asked too where it offers
// org.freedesktop.portal.Inhibit (suspend|idle), released by Request.Close on its handle; the
// session bus stays connected while it is held. Where there is no session bus or no portal,
// `note` gets one line, once. Linux only.
std::unique_ptr<KeepAwake> CreateLogindInhibitor(std::function<void(const std::string&)> note = {});
// logind's two inhibitors alone, held only when logind grants the sleep lock: what the check asks
// (the desktop's portal would hide a refusal). Linux only.
std::unique_ptr<KeepAwake> CreateLogindOnlyInhibitor();

}  // namespace tavrel
