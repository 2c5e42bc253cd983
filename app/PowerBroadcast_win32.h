#pragma once
// What the main window does with WM_POWERBROADCAST. Windows only.
#include <cstdint>

#include <windows.h>

#include "base/SharedFlags.h"

namespace tavrel {

// The console display (GUID_CONSOLE_DISPLAY_STATE) off for longer than this, then on again,
// counts as a resume.
inline constexpr std::uint64_t DisplayOffResumeMs = 60000;

// Tells a resume of Windows from the power broadcasts. PBT_APMRESUMEAUTOMATIC comes on every
// resume from sleep or hibernation, with or without a user; a Modern Standby PC may withhold
// it, and there the console display turning on after more than a minute off stands for it.
// Either one starts a fresh listening cycle and ends a paused wait (the car unit will be back
// when the car is), at most once per resume.
class ResumeWatch {
 public:
  // One WM_POWERBROADCAST; nowMs: a monotonic clock (GetTickCount64). True when it was taken
  // as a resume; the window then hides the resume button.
  bool Note(WPARAM event, LPARAM data, std::uint64_t nowMs, SharedFlags& flags);

 private:
  void Resume(SharedFlags& flags);

  bool displayOff_ = false;
  std::uint64_t displayOffSinceMs_ = 0;
  // A display that turned on stood for a resume: the automatic resume that may follow is the
  // same one.
  bool displayResumed_ = false;
  std::uint64_t displayResumedAtMs_ = 0;
};

// Asks for the console display's state changes as WM_POWERBROADCAST to the window
// (PBT_POWERSETTINGCHANGE); nullptr when Windows refused. Windows sends the state at once.
HPOWERNOTIFY RegisterDisplayNotification(
    HWND window, decltype(&::RegisterPowerSettingNotification) reg = ::RegisterPowerSettingNotification);

}  // namespace tavrel
