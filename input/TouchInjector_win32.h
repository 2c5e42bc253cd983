#pragma once
// The Windows structures of touch injection, built by small functions that the product calls
// and that tests check field by field (Wine cannot inject touch).
#include <windows.h>

#include <memory>

#include "input/MonitorRect.h"
#include "input/TouchInjector.h"

namespace tavrel {

// The two records of one pointer frame, filled from zero: only the pointer type (touch), the
// contact's pointer id, its flag word and its pixel position are set. No frame id, device,
// target window, time, contact rectangle, orientation or pressure.
void FillTouchRecords(const TouchContact (&contacts)[2], POINTER_TOUCH_INFO (&records)[2]);

// What GetMonitorInfoW is asked with: MONITORINFOEXW, zeroed, with its own size, so that the
// answer carries the monitor's device name.
MONITORINFOEXW MonitorInfoRequest();
// A monitor as the touch target takes it: its whole rectangle, not the work area, and its
// device name (cut at the field's end).
DisplayMonitor DisplayMonitorOf(const MONITORINFOEXW& info);

// InitializeTouchInjection and InjectTouchInput, as user32 exports them from Windows 8 on.
using InitializeTouchInjectionFn = BOOL(WINAPI*)(UINT32 maxCount, DWORD feedbackMode);
using InjectTouchInputFn = BOOL(WINAPI*)(UINT32 count, const POINTER_TOUCH_INFO* contacts);

// The touch output over the given functions; a missing one makes its step do nothing.
// CreateTouchOutput() binds user32's at run time.
std::unique_ptr<TouchOutput> CreateTouchOutput(InitializeTouchInjectionFn initialize, InjectTouchInputFn inject);

}  // namespace tavrel
