#pragma once
// Start at logon: the command line's "--autostart on|off" and the notification-area menu's
// item, over the logon task.
#include <string>

#include "autostart/LogonTask.h"

namespace tavrel {

// What the command line asks about start at logon.
enum class AutostartRequest {
  None,     // nothing: the program runs as usual
  On,       // register the logon task
  Off,      // remove it
  Invalid,  // "--autostart" without "on" or "off": a usage error
};

// The result of an autostart command: the process's exit code (0 success, 1 the Task
// Scheduler failed, 2 a usage error) and, unless empty, a message for the user.
struct AutostartOutcome {
  int exitCode = 0;
  std::string message;
};

inline constexpr char AutostartUsage[] =
    "コマンドラインが正しくありません。\r\n使い方: tavrel.exe --autostart on または off";

// Whether the logon task is registered; false too when the Task Scheduler cannot tell.
bool AutostartIsOn(LogonTask& task);

// Registers (on) or removes (off) the logon task. Repeating either is harmless: on replaces
// the task, off without a task succeeds.
AutostartOutcome SetAutostart(LogonTask& task, bool on);

// The command line's request carried out; None does nothing and succeeds.
AutostartOutcome RunAutostartCommand(AutostartRequest request, LogonTask& task);

// The menu item: switches the task off when it is registered, else on.
AutostartOutcome SwitchAutostart(LogonTask& task);

// Why a registration (on) or removal (off) failed, with the code in hex, for a message box.
std::string AutostartFailureMessage(bool on, TaskStatus status);

}  // namespace tavrel
