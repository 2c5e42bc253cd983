#include "autostart/AutostartCommand.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The Task Scheduler as the commands see it: one task that exists or not, or every call
// failing with one code.
class FakeLogonTask : public LogonTask {
 public:
  bool registered = false;
  TaskStatus failure = TaskOk;
  int calls = 0;

  TaskStatus Find() override {
    calls++;
    if (failure != TaskOk) return failure;
    return registered ? TaskOk : TaskNotFound;
  }
  TaskStatus Register() override {
    calls++;
    if (failure != TaskOk) return failure;
    registered = true;
    return TaskOk;
  }
  TaskStatus Remove() override {
    calls++;
    if (failure != TaskOk) return failure;
    if (!registered) return TaskNotFound;
    registered = false;
    return TaskOk;
  }
};

TEST(AutostartCommand, CommandLineRequests) {
  using R = AutostartRequest;
  struct Case {
    const char* what;
    R request;
    bool registeredBefore;
    TaskStatus failure;
    int exitCode;
    bool registeredAfter;
    const char* message;
  } cases[] = {
      {"nothing asked", R::None, false, TaskOk, 0, false, ""},
      {"on", R::On, false, TaskOk, 0, true, ""},
      {"on again replaces", R::On, true, TaskOk, 0, true, ""},
      {"off", R::Off, true, TaskOk, 0, false, ""},
      {"off without a task", R::Off, false, TaskOk, 0, false, ""},
      {"off without the folder", R::Off, true, TaskPathNotFound, 0, true, ""},
      {"on without rights", R::On, false, TaskAccessDenied, 1, false,
       "自動起動の登録に失敗しました。\r\n管理者の権限がありません。\r\n(0x80070005)"},
      {"off without rights", R::Off, true, TaskAccessDenied, 1, true,
       "自動起動の解除に失敗しました。\r\n管理者の権限がありません。\r\n(0x80070005)"},
      {"on without the service", R::On, false, TaskServiceNotRunning, 1, false,
       "自動起動の登録に失敗しました。\r\nタスク スケジューラのサービスを利用できません。\r\n(0x80041315)"},
      {"off, service unreachable", R::Off, true, TaskNotConnected, 1, true,
       "自動起動の解除に失敗しました。\r\nタスク スケジューラのサービスを利用できません。\r\n(0x800704E3)"},
      {"on, no Task Scheduler 2.0", R::On, false, TaskClassNotRegistered, 1, false,
       "自動起動の登録に失敗しました。\r\nタスク スケジューラのサービスを利用できません。\r\n(0x80040154)"},
      {"on, task rejected", R::On, false, 0x80041318, 1, false,
       "自動起動の登録に失敗しました。\r\nタスク スケジューラがエラーを返しました。\r\n(0x80041318)"},
      {"on, not found is no success", R::On, false, TaskNotFound, 1, false,
       "自動起動の登録に失敗しました。\r\nタスク スケジューラがエラーを返しました。\r\n(0x80070002)"},
      {"usage error", R::Invalid, true, TaskOk, 2, true,
       "コマンドラインが正しくありません。\r\n使い方: tavrel.exe --autostart on または off"},
  };
  for (const Case& c : cases) {
    FakeLogonTask task;
    task.registered = c.registeredBefore;
    task.failure = c.failure;
    AutostartOutcome outcome = RunAutostartCommand(c.request, task);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_EQ(task.registered, c.registeredAfter) << c.what;
    if (c.request == R::None || c.request == R::Invalid) {
      EXPECT_EQ(task.calls, 0) << c.what;
    }
  }
}

TEST(AutostartCommand, RepeatedCommandsEndInTheSameState) {
  FakeLogonTask task;
  using R = AutostartRequest;
  for (R request : {R::On, R::On}) {
    EXPECT_EQ(RunAutostartCommand(request, task).exitCode, 0);
    EXPECT_TRUE(AutostartIsOn(task));
  }
  for (R request : {R::Off, R::Off}) {
    EXPECT_EQ(RunAutostartCommand(request, task).exitCode, 0);
    EXPECT_FALSE(AutostartIsOn(task));
  }
}

TEST(AutostartCommand, MenuItemSwitchesAndShowsWhy) {
  struct Case {
    const char* what;
    bool registeredBefore;
    TaskStatus failure;
    bool checkedBefore;
    bool registeredAfter;
    const char* message;
  } cases[] = {
      {"off to on", false, TaskOk, false, true, ""},
      {"on to off", true, TaskOk, true, false, ""},
      // When the Task Scheduler cannot say, the item is unchecked and picking it tries to
      // register, which tells the user why it cannot.
      {"service down", true, TaskServiceNotRunning, false, true,
       "自動起動の登録に失敗しました。\r\nタスク スケジューラのサービスを利用できません。\r\n(0x80041315)"},
  };
  for (const Case& c : cases) {
    FakeLogonTask task;
    task.registered = c.registeredBefore;
    task.failure = c.failure;
    EXPECT_EQ(AutostartIsOn(task), c.checkedBefore) << c.what;
    AutostartOutcome outcome = SwitchAutostart(task);
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_EQ(outcome.exitCode, c.message[0] ? 1 : 0) << c.what;
    EXPECT_EQ(task.registered, c.registeredAfter) << c.what;
  }
}

}  // namespace
}  // namespace tavrel
