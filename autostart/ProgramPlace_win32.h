#pragma once
// Whether a program without elevation could replace tavrel.exe or put a DLL beside it: the
// two facts the logon task is decided on. Windows only.
#include <string>

#include <windows.h>

#include "autostart/LogonTask.h"

namespace tavrel {

// Whether a DACL lets Users, Authenticated Users, Everyone or INTERACTIVE write, append,
// delete, change the permissions of or take the object it guards. A null DACL lets everyone
// do anything. Rights that only children inherit (inherit-only entries) do not count.
bool DaclLetsUsersChange(const ACL* dacl);

// Whether path lies inside folder (or is it), with letters in any case.
bool PathIsInside(const std::wstring& path, const std::wstring& folder);

// The place of the program at that full path: inside the user's profile (FOLDERID_Profile), or
// a folder or file whose DACL lets users change it, or protected.
ProgramPlace FindProgramPlace(const std::wstring& programPath);

}  // namespace tavrel
