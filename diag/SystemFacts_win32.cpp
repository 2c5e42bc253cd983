#include "diag/SystemFacts.h"

#include <cstdio>

#include <windows.h>

#include "base/WideText.h"

namespace tavrel {

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  // Bound at run time: ntdll exports it, the import libraries need not.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  auto getVersion =
      ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion && getVersion(reinterpret_cast<OSVERSIONINFOW*>(&version)) == 0) {
    char text[160];
    std::snprintf(text, sizeof text, "Windows %lu.%lu build %lu", version.dwMajorVersion, version.dwMinorVersion,
                  version.dwBuildNumber);
    facts.osVersion = text;
    if (version.szCSDVersion[0]) facts.osVersion.append(" ").append(Narrow(version.szCSDVersion));
  }
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) {
      facts.elevated = elevation.TokenIsElevated ? 1 : 0;
    }
    ::CloseHandle(token);
  }
  return facts;
}

}  // namespace tavrel
