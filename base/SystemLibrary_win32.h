#pragma once
// DLLs that Windows does not protect as known DLLs (bthprops.cpl, powrprof.dll) are taken
// from System32 only: an elevated program must never load one from its own folder.
#include <windows.h>

namespace tavrel {

// Restricts the DLL search of the whole process to System32 (SetDefaultDllDirectories, looked
// up at run time). The first thing the program does; false when it could not be done.
bool RestrictDllSearchToSystem32();

// A function of a DLL loaded from System32 only, or null when the DLL or the function is
// missing. The DLL stays loaded for the life of the process.
FARPROC FindSystemFunction(const wchar_t* dll, const char* name);

template <class Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(FindSystemFunction(dll, name)));
}

}  // namespace tavrel
