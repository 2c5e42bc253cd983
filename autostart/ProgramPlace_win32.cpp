#include "autostart/ProgramPlace_win32.h"

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>

#include <shlobj.h>

namespace tavrel {
namespace {

// What lets a program replace the file or put one beside it, or give itself those rights.
constexpr ACCESS_MASK ChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// What lets a program rename a folder above (DELETE on it, FILE_DELETE_CHILD on its parent,
// which every folder above the program's own folder is), or give itself those rights.
constexpr ACCESS_MASK RenameRights = DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

// Groups that every program of the signed-in user, elevated or not, carries.
constexpr WELL_KNOWN_SID_TYPE UserGroups[] = {WinBuiltinUsersSid, WinAuthenticatedUserSid, WinWorldSid,
                                              WinInteractiveSid};
constexpr wchar_t TrustedInstallerSid[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsUserGroup(PSID sid) {
  for (WELL_KNOWN_SID_TYPE type : UserGroups) {
    if (::IsWellKnownSid(sid, type)) return true;
  }
  return false;
}

bool IsTrustedInstaller(PSID sid) {
  PSID installer = nullptr;
  if (!::ConvertStringSidToSidW(TrustedInstallerSid, &installer)) return false;
  bool same = ::EqualSid(sid, installer);
  ::LocalFree(installer);
  return same;
}

// SYSTEM, Administrators and TrustedInstaller: no program without elevation acts as them.
bool IsTrusted(PSID sid) {
  return sid && ::IsValidSid(sid) &&
         (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
          IsTrustedInstaller(sid));
}

// The SID and rights of an allow entry of any type; false for every other entry.
bool AllowEntry(void* entry, PSID& sid, ACCESS_MASK& mask) {
  auto* header = static_cast<ACE_HEADER*>(entry);
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      mask = allowed->Mask;
      sid = &allowed->SidStart;
      return true;
    }
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
      auto* allowed = static_cast<ACCESS_ALLOWED_OBJECT_ACE*>(entry);
      mask = allowed->Mask;
      // The two GUIDs are there only when their flags say so; the SID follows them.
      auto* at = reinterpret_cast<BYTE*>(&allowed->ObjectType);
      if (allowed->Flags & ACE_OBJECT_TYPE_PRESENT) at += sizeof(GUID);
      if (allowed->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) at += sizeof(GUID);
      sid = at;
      return true;
    }
    default: return false;
  }
}

// Whether some SID other than the trusted ones (with real descriptors) or a user group (without)
// is the owner or holds one of those rights.
bool OthersHold(const ComponentSecurity& level, ACCESS_MASK rights, bool realDescriptors) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (realDescriptors && (!::GetSecurityDescriptorOwner(level.descriptor, &owner, &defaulted) || !IsTrusted(owner)))
    return true;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(level.descriptor, &present, &dacl, &defaulted)) return true;
  if (!present || !dacl) return true;  // no DACL: everyone may do anything
  for (DWORD i = 0; i < dacl->AceCount; i++) {
    void* entry = nullptr;
    if (!::GetAce(dacl, i, &entry)) return true;  // unreadable: assume the worst
    PSID sid = nullptr;
    ACCESS_MASK mask = 0;
    if (!AllowEntry(entry, sid, mask) || (static_cast<ACE_HEADER*>(entry)->AceFlags & INHERIT_ONLY_ACE)) continue;
    if (!(mask & rights)) continue;
    if (!::IsValidSid(sid)) return true;
    if (realDescriptors ? !IsTrusted(sid) : IsUserGroup(sid)) return true;
  }
  return false;
}

// One component opened as itself (a link is never followed), and its owner and DACL.
ComponentSecurity ReadComponent(const std::wstring& path) {
  ComponentSecurity level;
  HANDLE handle =
      ::CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return level;
  BY_HANDLE_FILE_INFORMATION information = {};
  if (::GetFileInformationByHandle(handle, &information) &&
      ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &level.descriptor) == ERROR_SUCCESS) {
    level.read = true;
    level.reparsePoint = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  ::CloseHandle(handle);
  return level;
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

}  // namespace

ProgramPlace JudgePathSecurity(const std::vector<ComponentSecurity>& levels, bool realDescriptors) {
  if (levels.size() < 2) return ProgramPlace::Unknown;
  for (const ComponentSecurity& level : levels) {
    if (!level.read || !level.descriptor || level.reparsePoint) return ProgramPlace::Unknown;
  }
  for (size_t i = 0; i < levels.size(); i++) {
    if (OthersHold(levels[i], i < 2 ? ChangeRights : RenameRights, realDescriptors))
      return ProgramPlace::WritableByOthers;
  }
  return ProgramPlace::Protected;
}

bool SystemKeepsSecurityDescriptors() {
  // Wine's ntdll exports its version; Windows' never does.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return !(ntdll && ::GetProcAddress(ntdll, "wine_get_version"));
}

std::vector<std::wstring> PathComponents(const std::wstring& path) {
  size_t root = 0;
  if (path.size() > 3 && path[1] == L':' && path[2] == L'\\') {
    root = 3;
  } else if (path.rfind(L"\\\\", 0) == 0 && path.rfind(L"\\\\?\\", 0) != 0 && path.rfind(L"\\\\.\\", 0) != 0) {
    size_t server = path.find(L'\\', 2);
    size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
    if (share == std::wstring::npos || share == server + 1) return {};
    root = share + 1;
  } else {
    return {};
  }
  std::vector<std::wstring> components;
  std::wstring at = path;
  while (at.size() > root && at.back() == L'\\') at.pop_back();
  while (at.size() > root) {
    components.push_back(at);
    size_t slash = at.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 < root) return {};
    at.resize(slash + 1 > root ? slash : root);
  }
  components.push_back(path.substr(0, root));
  return components;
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
  std::wstring profile = ProfileFolder();
  if (!profile.empty() && PathIsInside(program, profile)) return ProgramPlace::InsideProfile;
  std::vector<ComponentSecurity> levels;
  for (const std::wstring& component : PathComponents(program)) levels.push_back(ReadComponent(component));
  ProgramPlace place = JudgePathSecurity(levels, SystemKeepsSecurityDescriptors());
  for (ComponentSecurity& level : levels) ::LocalFree(level.descriptor);
  if (place == ProgramPlace::Protected && profile.empty()) return ProgramPlace::Unknown;
  return place;
}

}  // namespace tavrel
