#pragma once
// The execution state a link holds, and the function that sets it, from a table so that tests
// under Wine read the flags.
#include <windows.h>

#include <memory>

#include "bluetooth/KeepAwake.h"

namespace tavrel {

// Held from a link's start: the system and the display required until cleared.
inline constexpr EXECUTION_STATE LinkExecutionState = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
// At the link's end: nothing required any more.
inline constexpr EXECUTION_STATE IdleExecutionState = ES_CONTINUOUS;

using SetThreadExecutionStateFn = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);

std::unique_ptr<KeepAwake> CreateKeepAwake(SetThreadExecutionStateFn setThreadExecutionState);

}  // namespace tavrel
