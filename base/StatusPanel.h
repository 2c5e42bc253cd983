#pragma once
#include <string_view>

namespace tavrel {

// Controls of the main dialog that the worker threads write (ids of dialog 102).
enum class StatusControl : int {
  CarUnitLine = 1000,
  HostLine = 1001,
  LinkLine = 1002,
  DetailText = 1003,
};

// The status display as the threads see it. Every write replaces the control's whole text
// (UTF-8 here, UTF-16 only at the Win32 call). A write never waits for the user-interface
// thread, so a thread that is being stopped is never held up by its own status text.
class StatusPanel {
 public:
  virtual ~StatusPanel() = default;
  virtual void SetText(StatusControl control, std::string_view text) = 0;
  virtual void ShowResumeButton() = 0;
  // The detail text is only rewritten while the window is visible.
  virtual bool IsWindowVisible() = 0;
};

}  // namespace tavrel
