#pragma once
// Opening a file in the program Windows associates with it. Windows only.
#include <string>

#include <windows.h>
#include <shellapi.h>

namespace tavrel {

using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// ShellExecuteW with no owner, the verb "open", the path (UTF-8), no parameters, no directory
// and SW_SHOW. An empty path opens nothing: the shell would make something of an empty name.
// The result is not looked at; true when the shell was asked.
bool OpenWithShell(const std::string& path, ShellExecuteFunction shellExecute = ::ShellExecuteW);

}  // namespace tavrel
