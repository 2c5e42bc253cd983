#pragma once
// One copy per user session: two copies would fight over the service record, the serial ports
// and the injection. A second start shows the first copy's window and ends. Windows only.
#include <windows.h>

namespace tavrel {

// The named mutex that the first copy holds for its whole life, in the session's namespace.
inline constexpr wchar_t OneCopyMutexName[] = L"Local\\Tavrel.OneCopy";
// The main window's property by which a second start finds it among the top-level windows.
inline constexpr wchar_t MainWindowProperty[] = L"Tavrel.MainWindow";
// How long a second start looks for the first copy's window, which may still be starting.
inline constexpr int FirstWindowWaitMs = 10000;
inline constexpr int FirstWindowPollMs = 100;

// The registered message a second start posts to the first copy's window: show yourself.
UINT ShowFirstCopyMessage();

// The functions these call; the real ones unless a test puts others in.
struct InstanceCalls {
  decltype(&::CreateMutexW) createMutex = ::CreateMutexW;
  decltype(&::GetLastError) getLastError = ::GetLastError;
  decltype(&::EnumWindows) enumWindows = ::EnumWindows;
  decltype(&::GetPropW) getProp = ::GetPropW;
  decltype(&::GetWindowThreadProcessId) getWindowThreadProcessId = ::GetWindowThreadProcessId;
  decltype(&::AllowSetForegroundWindow) allowSetForegroundWindow = ::AllowSetForegroundWindow;
  decltype(&::PostMessageW) postMessage = ::PostMessageW;
  decltype(&::Sleep) sleep = ::Sleep;
};

// True when no other copy runs in this session; this process then holds the mutex until it
// ends (the handle is never closed).
bool ClaimOnlyCopy(const InstanceCalls& calls = {});

// What a second start asks of the first copy with the message (its wParam).
inline constexpr WPARAM ShowWindowRequest = 0;
inline constexpr WPARAM ShowSettingsRequest = 1;

// A second start: lets the first copy take the foreground and asks its window to show itself
// (or its settings window), looking for the window at most waitMs. False when no such window
// turned up.
bool ShowFirstCopy(int waitMs = FirstWindowWaitMs, const InstanceCalls& calls = {}, WPARAM request = ShowWindowRequest);

// Lets go of the mutex before this copy starts its successor (a restart).
void ReleaseOnlyCopy();

// Marks the main window, so that a second start finds it.
void MarkMainWindow(HWND window);

}  // namespace tavrel
