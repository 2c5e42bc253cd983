#pragma once
// The Windows side of the power actions. The arguments are built here and the functions come
// from a table, so that tests under Wine read every argument without powering anything off.
#include <memory>

#include <windows.h>
#include <powrprof.h>  // no include guard of its own: include it through this header only

#include "power/PowerWatch.h"

namespace tavrel {

// The privilege ExitWindowsEx and SetSuspendState need, by the name LookupPrivilegeValueW knows.
inline constexpr const wchar_t* ShutdownPrivilegeName = L"SeShutdownPrivilege";
// What the process token is opened for: enabling a privilege.
inline constexpr DWORD ShutdownTokenAccess = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;
// Power off, closing programs that do not answer. ExitWindowsEx takes one of EWX_FORCE and
// EWX_FORCEIFHUNG, never both, and EWX_FORCE does nothing where terminal services run.
inline constexpr UINT PowerOffFlags = EWX_POWEROFF | EWX_FORCEIFHUNG;
// A planned shut-down: reason 0 would be recorded as an unexpected one.
inline constexpr DWORD PowerOffReason = SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER | SHTDN_REASON_FLAG_PLANNED;

// The power setting "Require a password on wakeup" (GUID_CONSOLE_LOCK, no subgroup): 1 when
// Windows shows the sign-in screen after sleep or hibernation.
inline constexpr GUID ConsoleLockSetting = {
    0x0e796bdb, 0x100d, 0x47d6, {0xa2, 0xd5, 0xf7, 0xd2, 0xda, 0xa5, 0x1f, 0x51}};
inline constexpr GUID NoSubgroup = {0xfea3413e, 0x7e05, 0x4911, {0x9a, 0x71, 0x70, 0x03, 0x31, 0xf1, 0xc2, 0x94}};

// The token state that enables the one shutdown privilege.
TOKEN_PRIVILEGES ShutdownPrivilegeEnabled(LUID shutdownPrivilege);

// Whether the capabilities hold the action of powerOffMode: hibernation needs S4 and the
// hibernation file, suspend needs S3, which PCs with Modern Standby lack. `why` says what is
// missing.
bool CapabilitiesHaveAction(const SYSTEM_POWER_CAPABILITIES& caps, int powerOffMode, std::string& why);

using PowerReadValueIndexFn = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, LPDWORD);

// The functions the power actions call; the real ones unless a test puts others in. Those of
// powrprof.dll, not a known DLL, are bound at run time from System32 only (Wine lacks the two
// readers of a setting); without one, its action fails and its fact is unknown.
struct PowerCalls {
  decltype(&::OpenProcessToken) openProcessToken = ::OpenProcessToken;
  decltype(&::LookupPrivilegeValueW) lookupPrivilegeValue = ::LookupPrivilegeValueW;
  decltype(&::AdjustTokenPrivileges) adjustTokenPrivileges = ::AdjustTokenPrivileges;
  decltype(&::GetLastError) getLastError = ::GetLastError;
  decltype(&::CloseHandle) closeHandle = ::CloseHandle;
  decltype(&::ExitWindowsEx) exitWindowsEx = ::ExitWindowsEx;
  decltype(&::SetSuspendState) setSuspendState = nullptr;
  decltype(&::GetPwrCapabilities) getPwrCapabilities = nullptr;
  decltype(&::PowerGetActiveScheme) powerGetActiveScheme = nullptr;
  PowerReadValueIndexFn powerReadACValueIndex = nullptr;
  PowerReadValueIndexFn powerReadDCValueIndex = nullptr;
  decltype(&::LocalFree) localFree = ::LocalFree;
};

// The real functions, those of powrprof.dll looked up in System32's copy.
PowerCalls SystemPowerCalls();

std::unique_ptr<PowerActions> CreatePowerActions(const PowerCalls& calls, SupportLog* log = nullptr);
void LogWakeSignIn(const PowerCalls& calls, SupportLog* log);

}  // namespace tavrel
