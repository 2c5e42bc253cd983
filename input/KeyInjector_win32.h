#pragma once
// The Windows side of key injection, over a SendInput that tests can stand in for.
#include <windows.h>

#include <memory>

#include "input/KeyInjector.h"

namespace tavrel {

using SendInputFn = UINT(WINAPI*)(UINT count, LPINPUT inputs, int size);

// The key output over the given SendInput; CreateKeyOutput() uses user32's.
std::unique_ptr<KeyOutput> CreateKeyOutput(SendInputFn sendInput);

}  // namespace tavrel
