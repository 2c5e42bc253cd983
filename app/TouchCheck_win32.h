#pragma once
// The touch check: a window over the whole touch target that draws each touch the program
// injects where the PC receives it. Windows only.
#include <cstdint>

#include <windows.h>

#include "app/TouchCheck.h"

namespace tavrel {

enum class TouchCheckEnd { Escape, EndButton, Closed, Idle, NotOpened };

struct TouchCheckResult {
  TouchCheckEnd end = TouchCheckEnd::NotOpened;
  std::int64_t touches = 0;      // contacts seen while it was open
  std::int64_t undelivered = 0;  // of them, those whose injection failed
};

// Modal: shows the check over the target's monitor, the owner disabled meanwhile, and returns
// when it ends (Esc, its end button, WM_CLOSE, TouchCheckIdleTicks without a touch, or the
// thread's WM_QUIT, which is posted again). The watch is cleared before it returns.
TouchCheckResult RunTouchCheck(HWND owner, TouchCheckLink& link);

}  // namespace tavrel
