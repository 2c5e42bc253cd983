#pragma once
// Whether a program without elevation could replace tavrel.exe or put a DLL beside it: the
// two facts the logon task is decided on. Windows only.
#include <string>
#include <vector>

#include <windows.h>

#include "autostart/LogonTask.h"

namespace tavrel {

// What the walk read of one component of the program's path.
struct ComponentSecurity {
  bool read = false;  // opened (the link itself, never its target) and its descriptor read
  bool reparsePoint = false;
  PSECURITY_DESCRIPTOR descriptor = nullptr;  // its owner and DACL
};

// The rule on a walk from the program file up to its volume's root: levels[0] is the file,
// levels[1] its folder, then each folder above, the root last. Protected only when every
// component was read and none is a reparse point (a junction would show another folder's
// rights: Unknown), every owner is SYSTEM, Administrators or TrustedInstaller (an owner holds
// WRITE_DAC implicitly), no DACL is NULL, and no allow entry of any type that is not
// inherit-only gives another SID (any user, group, or the user's own SID) a right to change the
// file or its folder (write, append, delete, delete a child, WRITE_DAC, WRITE_OWNER, generic
// write or all), to rename a folder above (DELETE, or FILE_DELETE_CHILD on the folder above it)
// or to give itself those rights. realDescriptors false (Wine, which reads every file back as
// its user's own): owners are not looked at, and only Users, Authenticated Users, Everyone and
// INTERACTIVE count as others, as far as such descriptors can tell anything.
ProgramPlace JudgePathSecurity(const std::vector<ComponentSecurity>& levels, bool realDescriptors);

// Whether this system keeps real security descriptors (not Wine).
bool SystemKeepsSecurityDescriptors();

// The components of a full path from the file up to its volume's root ("C:\" or
// "\\server\share\"), the root last; empty for a path of another form.
std::vector<std::wstring> PathComponents(const std::wstring& path);

// Whether path lies inside folder (or is it), with letters in any case.
bool PathIsInside(const std::wstring& path, const std::wstring& folder);

// The place of the program at that full path: inside the user's profile (FOLDERID_Profile), or
// as JudgePathSecurity rules on its path's components.
ProgramPlace FindProgramPlace(const std::wstring& programPath);

}  // namespace tavrel
