#pragma once
// The seam to the Task Scheduler for the logon task.
#include <cstdint>
#include <memory>
#include <string>

namespace tavrel {

// The Task Scheduler's answers are HRESULTs: 0 for success, else the failure's code.
using TaskStatus = std::uint32_t;

inline constexpr TaskStatus TaskOk = 0;
inline constexpr TaskStatus TaskNotFound = 0x80070002;      // no such task (file not found)
inline constexpr TaskStatus TaskPathNotFound = 0x80070003;  // no such folder
inline constexpr TaskStatus TaskAccessDenied = 0x80070005;
inline constexpr TaskStatus TaskServiceNotRunning = 0x80041315;
inline constexpr TaskStatus TaskNotConnected = 0x800704E3;  // the service could not be reached
inline constexpr TaskStatus TaskServiceDisabled = 0x80070422;
inline constexpr TaskStatus TaskClassNotRegistered = 0x80040154;  // no Task Scheduler 2.0
inline constexpr TaskStatus TaskRpcUnavailable = 0x800706BA;

// Where a program lies, for the logon task, which starts it elevated without a prompt: only
// where a program without elevation can neither replace it nor put a DLL beside it.
enum class ProgramPlace {
  Protected,         // e.g. C:\Program Files\Tavrel
  InsideProfile,     // in the user's profile: Desktop, Downloads, Documents, AppData, Temp
  WritableByOthers,  // its folder or file lets Users, Authenticated Users, Everyone or INTERACTIVE change it
  Unknown,           // its access rights could not be read
};

// One named task in the Task Scheduler's root folder: starts this executable at the current
// user's logon.
class LogonTask {
 public:
  virtual ~LogonTask() = default;
  // Whether the task is registered: TaskOk when it is, TaskNotFound when it is not. command:
  // the program its action starts, as the task holds it (empty when it starts none).
  virtual TaskStatus Find(std::string& command) = 0;
  // This executable's full path, which Register makes the task start (UTF-8).
  virtual std::string ProgramPath() = 0;
  // Where the program at that path (UTF-8) lies.
  virtual ProgramPlace PlaceOf(const std::string& programPath) = 0;
  // Creates the task for this executable, or replaces the one of that name.
  virtual TaskStatus Register() = 0;
  // Deletes the task; TaskNotFound when there was none.
  virtual TaskStatus Remove() = 0;
};

// The Task Scheduler 2.0 of this PC, for the task of that name (UTF-8). Windows only.
std::unique_ptr<LogonTask> CreateLogonTask(const std::string& taskName);

}  // namespace tavrel
