#pragma once
// Start at logon: the command line's "--autostart on|off" and the notification-area menu's
// item, over the logon task.
#include <string>
#include <vector>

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
// Scheduler failed, 2 a usage error, 3 a copy the task may not start) and, unless empty, a
// message for the user.
struct AutostartOutcome {
  int exitCode = 0;
  std::string message;
};

// What the logon task does for this copy of the program.
enum class AutostartState {
  Off,        // no task, or the Task Scheduler cannot tell
  ThisCopy,   // the task starts this copy of tavrel.exe
  OtherCopy,  // the task starts another program (a copy moved or kept elsewhere)
};

// Whether the task's command names this program: its path, quoted or not, with letters in
// any case.
bool StartsThisProgram(const std::string& taskCommand, const std::string& programPath);

// Asks the Task Scheduler (which may take its time).
AutostartState ReadAutostartState(LogonTask& task);

// Whether the logon task starts this copy; false too when the Task Scheduler cannot tell.
bool AutostartIsOn(LogonTask& task);

// Why the logon task may not start the program in that place, and where to install it instead;
// empty for a protected place.
std::string UnprotectedPlaceMessage(ProgramPlace place);

// The support log's lines at start: whether this copy's folder is protected, and a task that
// starts a copy that is not (left as it is).
std::vector<std::string> ProgramPlaceLogLines(LogonTask& task);

// Registers (on) or removes (off) the logon task; on refuses a copy that is not protected. Repeating either is
// harmless: on replaces the task, off without a task succeeds.
AutostartOutcome SetAutostart(LogonTask& task, bool on);

// The command line's request carried out; None does nothing and succeeds.
AutostartOutcome RunAutostartCommand(AutostartRequest request, LogonTask& task);

// The menu item, as the user saw it: removes the task when it was checked (the task starts
// this copy), else registers this copy, replacing a task that starts another.
AutostartOutcome SwitchAutostart(LogonTask& task, AutostartState shown);

// Why a registration (on) or removal (off) failed, with the code in hex, for a message box.
std::string AutostartFailureMessage(bool on, TaskStatus status);

}  // namespace tavrel
