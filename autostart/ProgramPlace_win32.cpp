#include "autostart/ProgramPlace_win32.h"

#include <aclapi.h>
#include <knownfolders.h>

#include <shlobj.h>

namespace tavrel {
namespace {

// What lets a program replace a file, put one into a folder, or give itself those rights.
constexpr ACCESS_MASK ChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Groups that every program of the signed-in user, elevated or not, carries.
constexpr WELL_KNOWN_SID_TYPE UserGroups[] = {WinBuiltinUsersSid, WinAuthenticatedUserSid, WinWorldSid,
                                              WinInteractiveSid};

bool IsUserGroup(PSID sid) {
  for (WELL_KNOWN_SID_TYPE type : UserGroups) {
    if (::IsWellKnownSid(sid, type)) return true;
  }
  return false;
}

std::wstring LongPath(const std::wstring& path) {
  DWORD size = ::GetLongPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  size = ::GetLongPathNameW(path.c_str(), full.data(), size);
  if (size == 0 || size >= full.size()) return path;
  full.resize(size);
  return full;
}

std::wstring ProfileFolder() {
  PWSTR folder = nullptr;
  std::wstring profile;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder)) && folder) profile = folder;
  ::CoTaskMemFree(folder);
  return profile.empty() ? profile : LongPath(profile);
}

// 1 when the object's DACL lets users change it, 0 when not, -1 when it cannot be read.
int LetsUsersChange(const std::wstring& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return -1;
  int result = DaclLetsUsersChange(dacl) ? 1 : 0;
  ::LocalFree(descriptor);
  return result;
}

}  // namespace

bool DaclLetsUsersChange(const ACL* dacl) {
  if (!dacl) return true;
  for (DWORD i = 0; i < dacl->AceCount; i++) {
    void* entry = nullptr;
    if (!::GetAce(const_cast<ACL*>(dacl), i, &entry)) return true;  // unreadable: assume the worst
    auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & ChangeRights) && IsUserGroup(&allowed->SidStart)) return true;
  }
  return false;
}

bool PathIsInside(const std::wstring& path, const std::wstring& folder) {
  size_t length = folder.size();
  while (length > 0 && (folder[length - 1] == L'\\' || folder[length - 1] == L'/')) length--;
  if (length == 0 || path.size() < length) return false;
  if (::CompareStringOrdinal(path.c_str(), static_cast<int>(length), folder.c_str(), static_cast<int>(length), TRUE) !=
      CSTR_EQUAL) {
    return false;
  }
  return path.size() == length || path[length] == L'\\' || path[length] == L'/';
}

ProgramPlace FindProgramPlace(const std::wstring& programPath) {
  std::wstring program = LongPath(programPath);
  size_t slash = program.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ProgramPlace::Unknown;
  std::wstring folder = program.substr(0, slash);
  std::wstring profile = ProfileFolder();
  if (!profile.empty() && PathIsInside(program, profile)) return ProgramPlace::InsideProfile;
  int folderOpen = LetsUsersChange(folder);
  int fileOpen = LetsUsersChange(program);
  if (folderOpen == 1 || fileOpen == 1) return ProgramPlace::WritableByOthers;
  if (folderOpen < 0 || fileOpen < 0 || profile.empty()) return ProgramPlace::Unknown;
  return ProgramPlace::Protected;
}

}  // namespace tavrel
