#include "autostart/AutostartCommand.h"

#include <cstdio>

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

bool AutostartIsOn(LogonTask& task) { return task.Find() == TaskOk; }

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

AutostartOutcome SwitchAutostart(LogonTask& task) { return SetAutostart(task, !AutostartIsOn(task)); }

}  // namespace tavrel
