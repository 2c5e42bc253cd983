#pragma once
// The Windows side of the power actions. The arguments are built here and the functions come
// from a table, so that tests under Wine read every argument without powering anything off.
#include <memory>

#include <windows.h>
#include <powrprof.h>  // no include guard of its own: include it through this header only

#include "power/PowerWatch.h"

namespace tavrel {

// The privilege ExitWindowsEx needs, by the name LookupPrivilegeValueW knows.
inline constexpr const wchar_t* ShutdownPrivilegeName = L"SeShutdownPrivilege";
// What the process token is opened for: enabling a privilege.
inline constexpr DWORD ShutdownTokenAccess = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;
// Power off, closing running programs without asking; reason 0.
inline constexpr UINT PowerOffFlags = EWX_POWEROFF | EWX_FORCE;
inline constexpr DWORD PowerOffReason = 0;

// The token state that enables the one shutdown privilege.
TOKEN_PRIVILEGES ShutdownPrivilegeEnabled(LUID shutdownPrivilege);

// The functions the power actions call; the real ones unless a test puts others in.
struct PowerCalls {
  decltype(&::OpenProcessToken) openProcessToken = ::OpenProcessToken;
  decltype(&::LookupPrivilegeValueW) lookupPrivilegeValue = ::LookupPrivilegeValueW;
  decltype(&::AdjustTokenPrivileges) adjustTokenPrivileges = ::AdjustTokenPrivileges;
  decltype(&::GetLastError) getLastError = ::GetLastError;
  decltype(&::CloseHandle) closeHandle = ::CloseHandle;
  decltype(&::ExitWindowsEx) exitWindowsEx = ::ExitWindowsEx;
  decltype(&::SetSuspendState) setSuspendState = ::SetSuspendState;
};

std::unique_ptr<PowerActions> CreatePowerActions(const PowerCalls& calls);

}  // namespace tavrel
