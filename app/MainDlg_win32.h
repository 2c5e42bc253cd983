#pragma once
// The main dialog (dialog 102) with its notification-area icon, and the About box. Windows only.
#include <string>

#include <windows.h>

#include "app/CommandLine.h"

namespace tavrel {

class SupportLog;

// The main dialog's result when the program is to start again (the settings window's restart).
inline constexpr int MainDialogRestart = 2;

// Runs the main dialog modally and returns its result once it has ended. iniPath: the
// settings file (UTF-8; empty when there is none). log: the support log, nullptr for none.
int RunMainDialog(HINSTANCE instance, const std::string& iniPath, const StartOptions& options, SupportLog* log);

}  // namespace tavrel
