#include "autostart/AutostartCommand.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace tavrel {
namespace {

// "There is no such task" as the Task Scheduler says it.
bool IsAbsent(TaskStatus status) { return status == TaskNotFound || status == TaskPathNotFound; }

const char* FailureReason(TaskStatus status) {
  switch (status) {
    case TaskAccessDenied: return "管理者の権限がありません。";
    case TaskServiceNotRunning:
    case TaskNotConnected:
    case TaskServiceDisabled:
    case TaskClassNotRegistered:
    case TaskRpcUnavailable: return "タスク スケジューラのサービスを利用できません。";
    default: return "タスク スケジューラがエラーを返しました。";
  }
}

}  // namespace

std::string AutostartFailureMessage(bool on, TaskStatus status) {
  char code[24];
  std::snprintf(code, sizeof code, "(0x%08X)", static_cast<unsigned>(status));
  return std::string(on ? "自動起動の登録に失敗しました。" : "自動起動の解除に失敗しました。") + "\r\n" +
         FailureReason(status) + "\r\n" + code;
}

bool StartsThisProgram(const std::string& taskCommand, const std::string& programPath) {
  std::string_view command = taskCommand;
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  while (!command.empty() && command.back() == ' ') command.remove_suffix(1);
  if (command.size() >= 2 && command.front() == '"' && command.back() == '"')
    command = command.substr(1, command.size() - 2);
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
  return {2, AutostartUsage};
}

AutostartOutcome SwitchAutostart(LogonTask& task, AutostartState shown) {
  return SetAutostart(task, shown != AutostartState::ThisCopy);
}

}  // namespace tavrel
