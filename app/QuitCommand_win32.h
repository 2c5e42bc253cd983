#pragma once
// "tavrel.exe --quit": ends every running copy as Yes in the quit prompt does, and waits for
// them to end, so that an installer can replace the program's files. Windows only.
#include <windows.h>

namespace tavrel {

// How long "--quit" waits for the copies to end.
inline constexpr DWORD QuitWaitMs = 20000;

// The registered message that asks a main window to end the program.
UINT QuitCopyMessage();

// The functions QuitRunningCopies calls; the real ones unless a test puts others in.
struct QuitCalls {
  decltype(&::EnumWindows) enumWindows = ::EnumWindows;
  decltype(&::GetPropW) getProp = ::GetPropW;
  decltype(&::GetWindowThreadProcessId) getWindowThreadProcessId = ::GetWindowThreadProcessId;
  decltype(&::OpenProcess) openProcess = ::OpenProcess;
  decltype(&::PostMessageW) postMessage = ::PostMessageW;
  decltype(&::WaitForMultipleObjects) waitForMultipleObjects = ::WaitForMultipleObjects;
  decltype(&::CloseHandle) closeHandle = ::CloseHandle;
};

// Asks every main window of the program but this process's to end it, and waits at most
// waitMs for their processes. The exit code: 0 when none runs any more (or none ran), 1 when
// one did not end in time.
int QuitRunningCopies(DWORD waitMs = QuitWaitMs, const QuitCalls& calls = {});

}  // namespace tavrel
