#include "autostart/AutostartCommand.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/Texts.h"

namespace tavrel {
namespace {

// "There is no such task" as the Task Scheduler says it.
bool IsAbsent(TaskStatus status) { return status == TaskNotFound || status == TaskPathNotFound; }

const char* FailureReason(TaskStatus status) {
  switch (status) {
    case TaskAccessDenied: return TextFormat(TextId::TaskAccessDeniedReason);
    case TaskServiceNotRunning:
    case TaskNotConnected:
    case TaskServiceDisabled:
    case TaskClassNotRegistered:
    case TaskRpcUnavailable: return TextFormat(TextId::TaskServiceReason);
    default: return TextFormat(TextId::TaskErrorReason);
  }
}

const char* PlaceText(ProgramPlace place) {
  switch (place) {
    case ProgramPlace::Protected: return "protected";
    case ProgramPlace::InsideProfile: return "not protected (inside the user's profile)";
    case ProgramPlace::WritableByOthers: return "not protected (users without elevation may change it)";
    case ProgramPlace::Unknown: break;
  }
  return "not protected (its access rights cannot be read)";
}

// The program the task's command starts: the command without its quotes.
std::string CommandProgram(std::string_view command) {
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  while (!command.empty() && command.back() == ' ') command.remove_suffix(1);
  if (command.size() >= 2 && command.front() == '"' && command.back() == '"')
    command = command.substr(1, command.size() - 2);
  return std::string(command);
}

}  // namespace

std::string UnprotectedPlaceMessage(ProgramPlace place) {
  TextId why = TextId::PlaceUnknown;
  switch (place) {
    case ProgramPlace::Protected: return {};
    case ProgramPlace::InsideProfile: why = TextId::PlaceInsideProfile; break;
    case ProgramPlace::WritableByOthers: why = TextId::PlaceWritableByOthers; break;
    case ProgramPlace::Unknown: why = TextId::PlaceUnknown; break;
  }
  return std::string(Text(why)) + "\r\n" + std::string(Text(TextId::PlaceRefused));
}

std::vector<std::string> ProgramPlaceLogLines(LogonTask& task) {
  std::vector<std::string> lines;
  const std::string self = task.ProgramPath();
  lines.push_back(std::string("autostart: this copy's folder is ") + PlaceText(task.PlaceOf(self)) + ": " + self);
  std::string command;
  if (task.Find(command) != TaskOk) return lines;
  const std::string program = CommandProgram(command);
  if (program.empty()) return lines;
  const ProgramPlace place = task.PlaceOf(program);
  if (place != ProgramPlace::Protected) {
    lines.push_back(std::string("autostart: the logon task starts a copy that is ") + PlaceText(place) +
                    ", left as it is: " + program);
  }
  return lines;
}

std::string AutostartFailureMessage(bool on, TaskStatus status) {
  char code[24];
  std::snprintf(code, sizeof code, "(0x%08X)", static_cast<unsigned>(status));
  return std::string(Text(on ? TextId::AutostartOnFailed : TextId::AutostartOffFailed)) + "\r\n" +
         FailureReason(status) + "\r\n" + code;
}

bool StartsThisProgram(const std::string& taskCommand, const std::string& programPath) {
  const std::string command = CommandProgram(taskCommand);
  // Windows paths ignore case. Letters beyond ASCII are compared as they stand.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return !command.empty() && command.size() == programPath.size() &&
         std::equal(command.begin(), command.end(), programPath.begin(),
                    [&](char a, char b) { return fold(a) == fold(b); });
}

AutostartState ReadAutostartState(LogonTask& task) {
  std::string command;
  if (task.Find(command) != TaskOk) return AutostartState::Off;
  return StartsThisProgram(command, task.ProgramPath()) ? AutostartState::ThisCopy : AutostartState::OtherCopy;
}

bool AutostartIsOn(LogonTask& task) { return ReadAutostartState(task) == AutostartState::ThisCopy; }

AutostartOutcome SetAutostart(LogonTask& task, bool on) {
  if (on) {
    std::string refusal = UnprotectedPlaceMessage(task.PlaceOf(task.ProgramPath()));
    if (!refusal.empty()) return {3, refusal};
  }
  TaskStatus status = on ? task.Register() : task.Remove();
  if (status == TaskOk || (!on && IsAbsent(status))) return {};
  return {1, AutostartFailureMessage(on, status)};
}

AutostartOutcome RunAutostartCommand(AutostartRequest request, LogonTask& task) {
  switch (request) {
    case AutostartRequest::None: return {};
    case AutostartRequest::On:
    case AutostartRequest::Off: return SetAutostart(task, request == AutostartRequest::On);
    case AutostartRequest::Invalid: break;
  }
  return {2, std::string(Text(TextId::AutostartUsage))};
}

AutostartOutcome SwitchAutostart(LogonTask& task, AutostartState shown) {
  return SetAutostart(task, shown != AutostartState::ThisCopy);
}

}  // namespace tavrel
