#pragma once
// "tavrel.exe --quit": ends every running copy as Yes in the quit prompt does, and waits for
// them to end, so that an installer can replace the program's files. It runs as SYSTEM in
// session 0 under an installer, so it reaches the copies through the machine-wide quit request
// (QuitRequest_win32.h), never through their windows. Windows only.
#include <string>

#include <windows.h>

// After windows.h, whose types it uses.
#include <tlhelp32.h>

namespace tavrel {

// How long "--quit" waits for the copies to end.
inline constexpr DWORD QuitWaitMs = 20000;

// The functions QuitRunningCopies calls; the real ones unless a test puts others in.
struct QuitCalls {
  decltype(&::OpenEventW) openEvent = ::OpenEventW;
  decltype(&::SetEvent) setEvent = ::SetEvent;
  decltype(&::ResetEvent) resetEvent = ::ResetEvent;
  decltype(&::GetLastError) getLastError = ::GetLastError;
  decltype(&::CreateToolhelp32Snapshot) createSnapshot = ::CreateToolhelp32Snapshot;
  decltype(&::Process32FirstW) firstProcess = ::Process32FirstW;
  decltype(&::Process32NextW) nextProcess = ::Process32NextW;
  decltype(&::OpenProcess) openProcess = ::OpenProcess;
  decltype(&::QueryFullProcessImageNameW) queryImageName = ::QueryFullProcessImageNameW;
  decltype(&::WaitForMultipleObjects) waitForMultipleObjects = ::WaitForMultipleObjects;
  decltype(&::CloseHandle) closeHandle = ::CloseHandle;
};

// This process's program file.
std::wstring ThisProgram();

// Sets the quit request, and waits at most waitMs for every other process of the program file
// `program` (this one's by default) to end; the request is then taken back. The exit code: 0
// when none runs any more (or none ran), 1 when one did not end in time, or could not be
// asked or awaited.
int QuitRunningCopies(DWORD waitMs = QuitWaitMs, const QuitCalls& calls = {},
                      const std::wstring& program = ThisProgram());

}  // namespace tavrel
