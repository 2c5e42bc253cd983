#pragma once
// One copy per machine: the serial ports, the radio, the service record and the hands-free
// service belong to the machine, not to a session. A second start in the same session shows
// the first copy's window and ends; one in another session (fast user switching, remote
// desktop) says so in a message box and ends. Windows only.
#include <windows.h>

namespace tavrel {

// The named mutexes that the first copy holds for its whole life: one for the machine, and one
// for its session, by which a second start tells where the first copy runs.
inline constexpr wchar_t OneCopyMutexName[] = L"Global\\Tavrel.OneCopy";
inline constexpr wchar_t SessionCopyMutexName[] = L"Local\\Tavrel.SessionCopy";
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
  decltype(&::MessageBoxW) messageBox = ::MessageBoxW;
};

enum class OtherCopy { None, ThisSession, OtherSession };

// Where another copy runs; with None this process holds both mutexes until it ends, or until
// ReleaseOnlyCopy before a restart. The session's mutex is claimed first, so that of two starts at
// once in one session the later one finds the earlier one in this session.
OtherCopy ClaimOnlyCopy(const InstanceCalls& calls = {});

// What a second start asks of the first copy with the message (its wParam).
inline constexpr WPARAM ShowWindowRequest = 0;
inline constexpr WPARAM ShowSettingsRequest = 1;
inline constexpr WPARAM ShowCheckRequest = 2;

// A second start: lets the first copy take the foreground and asks its window to show itself
// (or its settings window), looking for the window at most waitMs. False when no such window
// turned up.
bool ShowFirstCopy(int waitMs = FirstWindowWaitMs, const InstanceCalls& calls = {}, WPARAM request = ShowWindowRequest);

// Whether a copy runs on this PC, in any session, without claiming anything (the check run
// from a command line, which is no copy of its own). A mutex this process may not open (an
// elevated copy's, seen from a start without elevation) runs too.
bool AnyCopyRuns();

// Lets go of the mutexes before this copy starts its successor (a restart).
void ReleaseOnlyCopy();

// A start while another copy runs: one in this session has its window brought to the front (or
// its settings window, with ShowSettingsRequest, or its check window, with ShowCheckRequest);
// of one in another session a message box tells. False when no other copy runs: this process
// then holds the single-copy objects and goes on.
bool DeferToOtherCopy(WPARAM request = ShowWindowRequest, const InstanceCalls& calls = {});

// Marks the main window, so that a second start finds it.
void MarkMainWindow(HWND window);

}  // namespace tavrel
