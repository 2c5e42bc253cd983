#include "autostart/AutostartCommand.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "autostart/AutostartStateCache.h"
#include "autostart/testing/FakeLogonTask.h"

namespace tavrel {
namespace {

using testing::FakeLogonTask;
using testing::ThisProgram;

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

TEST(AutostartCommand, OnlyATaskThatStartsThisCopyCountsAsOn) {
  struct Case {
    const char* command;
    bool thisProgram;
  } cases[] = {
      {"C:\\Program Files\\Tavrel\\tavrel.exe", true},
      {"\"C:\\Program Files\\Tavrel\\tavrel.exe\"", true},
      {"\"c:\\program files\\TAVREL\\Tavrel.EXE\"", true},
      {" \"C:\\Program Files\\Tavrel\\tavrel.exe\" ", true},
      {"\"C:\\Users\\driver\\Downloads\\tavrel.exe\"", false},
      {"\"C:\\Program Files\\Tavrel\\tavrel.exe.old\"", false},
      {"\"C:\\Program Files\\Tavrel\\tavrel\"", false},
      {"C:\\Program Files\\Tavrel", false},
      {"\"\"", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(StartsThisProgram(c.command, ThisProgram), c.thisProgram);
    FakeLogonTask task;
    task.registered = true;
    task.command = c.command;
    EXPECT_EQ(ReadAutostartState(task), c.thisProgram ? AutostartState::ThisCopy : AutostartState::OtherCopy);
    EXPECT_EQ(AutostartIsOn(task), c.thisProgram);
  }
  FakeLogonTask none;
  EXPECT_EQ(ReadAutostartState(none), AutostartState::Off);
  none.failure = TaskServiceNotRunning;
  EXPECT_EQ(ReadAutostartState(none), AutostartState::Off);
}

TEST(AutostartCommand, MenuItemSwitchesAndShowsWhy) {
  using S = AutostartState;
  struct Case {
    const char* what;
    bool registeredBefore;
    const char* command;
    TaskStatus failure;
    S shown;
    bool registeredAfter;
    bool startsThisCopyAfter;
    const char* message;
  } cases[] = {
      {"off to on", false, "", TaskOk, S::Off, true, true, ""},
      {"on to off", true, "\"C:\\Program Files\\Tavrel\\tavrel.exe\"", TaskOk, S::ThisCopy, false, false, ""},
      // A task that starts another copy leaves the item unchecked: picking it makes the task
      // start this one.
      {"another copy to this one", true, "D:\\old\\tavrel.exe", TaskOk, S::OtherCopy, true, true, ""},
      // When the Task Scheduler cannot say, the item is unchecked and picking it tries to
      // register, which tells the user why it cannot.
      {"service down", true, "", TaskServiceNotRunning, S::Off, true, false,
       "自動起動の登録に失敗しました。\r\nタスク スケジューラのサービスを利用できません。\r\n(0x80041315)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLogonTask task;
    task.registered = c.registeredBefore;
    task.command = c.command;
    task.failure = c.failure;
    EXPECT_EQ(ReadAutostartState(task), c.shown);
    AutostartOutcome outcome = SwitchAutostart(task, c.shown);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.exitCode, c.message[0] ? 1 : 0);
    EXPECT_EQ(task.registered, c.registeredAfter);
    task.failure = TaskOk;
    EXPECT_EQ(AutostartIsOn(task), c.startsThisCopyAfter);
  }
}

// The logon task starts its program elevated without a prompt: a copy that a program without
// elevation could replace is refused, from the command line and from the menu alike, and a
// task already there is left as it is.
TEST(AutostartCommand, RefusesACopyThatIsNotProtected) {
  const std::string common =
      "\r\n管理者の権限なしで置き換えられる場所からは、自動起動を登録できません。\r\n"
      "インストーラー (MSI) で Program Files の Tavrel フォルダーにインストールし、そこから登録してください。";
  struct Case {
    ProgramPlace place;
    const char* why;
  } cases[] = {
      {ProgramPlace::InsideProfile,
       "tavrel.exe がユーザーのフォルダー (デスクトップ、ダウンロード、ドキュメントなど) の中にあります。"},
      {ProgramPlace::WritableByOthers, "tavrel.exe のフォルダーは、管理者でないユーザーも変更できます。"},
      {ProgramPlace::Unknown, "tavrel.exe のフォルダーのアクセス許可を確認できません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeLogonTask task;
    task.places[ThisProgram] = c.place;
    AutostartOutcome outcome = RunAutostartCommand(AutostartRequest::On, task);
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(outcome.message, c.why + common);
    EXPECT_FALSE(task.registered);

    task.registered = true;  // registered earlier: the menu refuses to replace it, off still works
    task.command = "D:\\old\\tavrel.exe";
    EXPECT_EQ(SwitchAutostart(task, AutostartState::OtherCopy).exitCode, 3);
    EXPECT_EQ(task.command, "D:\\old\\tavrel.exe");
    EXPECT_EQ(RunAutostartCommand(AutostartRequest::Off, task).exitCode, 0);
    EXPECT_FALSE(task.registered);
  }
  EXPECT_EQ(UnprotectedPlaceMessage(ProgramPlace::Protected), "");
}

TEST(AutostartCommand, SupportLogNamesUnprotectedCopies) {
  FakeLogonTask task;
  EXPECT_EQ(ProgramPlaceLogLines(task),
            std::vector<std::string>{"autostart: this copy's folder is protected: " + std::string(ThisProgram)});

  // A task registered earlier for a copy on a disk every user can write to.
  task.registered = true;
  task.command = "\"E:\\Tavrel\\tavrel.exe\"";
  task.places["E:\\Tavrel\\tavrel.exe"] = ProgramPlace::WritableByOthers;
  EXPECT_EQ(ProgramPlaceLogLines(task),
            (std::vector<std::string>{"autostart: this copy's folder is protected: " + std::string(ThisProgram),
                                      "autostart: the logon task starts a copy that is not protected (users "
                                      "without elevation may change it), left as it is: E:\\Tavrel\\tavrel.exe"}));
  EXPECT_TRUE(task.registered);

  // This copy itself, on the Desktop, with its task.
  FakeLogonTask desktop;
  desktop.places[ThisProgram] = ProgramPlace::InsideProfile;
  desktop.registered = true;
  std::vector<std::string> lines = ProgramPlaceLogLines(desktop);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "autostart: this copy's folder is not protected (inside the user's profile): " + std::string(ThisProgram));
  EXPECT_EQ(lines[1],
            "autostart: the logon task starts a copy that is not protected (inside the user's profile), "
            "left as it is: " +
                std::string(ThisProgram));
}

// A Task Scheduler that does not answer: the menu's state comes back at once, as last known.
class HangingLogonTask : public FakeLogonTask {
 public:
  explicit HangingLogonTask(std::shared_future<void> answer) : answer_(std::move(answer)) {}
  TaskStatus Find(std::string& taskCommand) override {
    answer_.wait();
    return FakeLogonTask::Find(taskCommand);
  }

 private:
  std::shared_future<void> answer_;
};

template <class Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 10000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

// The Task Scheduler behind the cache. Reads may outlive a test, so what they use is shared.
struct Scheduler {
  std::promise<void> answer;
  std::shared_future<void> answered = answer.get_future().share();
  std::atomic<int> reads{0};
  std::atomic<int> readsEnded{0};
  std::atomic<bool> registered{true};
};

std::function<std::unique_ptr<LogonTask>()> TasksOf(std::shared_ptr<Scheduler> scheduler) {
  return [scheduler]() -> std::unique_ptr<LogonTask> {
    struct Task : HangingLogonTask {
      Task(std::shared_ptr<Scheduler> s) : HangingLogonTask(s->answered), scheduler(std::move(s)) {}
      ~Task() override { ++scheduler->readsEnded; }
      std::shared_ptr<Scheduler> scheduler;
    };
    ++scheduler->reads;
    auto task = std::make_unique<Task>(scheduler);
    task->registered = scheduler->registered.load();
    return task;
  };
}

TEST(AutostartStateCache, AHangingTaskSchedulerNeverHoldsUpTheMenu) {
  auto scheduler = std::make_shared<Scheduler>();
  AutostartStateCache cache(TasksOf(scheduler));
  EXPECT_EQ(cache.Last(), AutostartState::Off);

  auto start = std::chrono::steady_clock::now();
  cache.Refresh();
  cache.Refresh();  // one read at a time
  EXPECT_EQ(cache.Last(), AutostartState::Off);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

  scheduler->answer.set_value();
  ASSERT_TRUE(Eventually([&] { return cache.Last() == AutostartState::ThisCopy; }));
  EXPECT_EQ(scheduler->reads, 1);
  // The next read may start once this one has ended.
  scheduler->registered = false;
  ASSERT_TRUE(Eventually([&] {
    cache.Refresh();
    return cache.Last() == AutostartState::Off;
  }));
  EXPECT_GE(scheduler->reads, 2);
}

TEST(AutostartStateCache, AReadBegunBeforeTheMenuSwitchedIsDiscarded) {
  auto scheduler = std::make_shared<Scheduler>();
  AutostartStateCache cache(TasksOf(scheduler));
  cache.Refresh();                 // will say "this copy"
  cache.Set(AutostartState::Off);  // the user has just switched it off
  scheduler->answer.set_value();
  ASSERT_TRUE(Eventually([&] { return scheduler->readsEnded == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the read's last step
  EXPECT_EQ(cache.Last(), AutostartState::Off);
  // A read begun after the switch counts again.
  ASSERT_TRUE(Eventually([&] {
    cache.Refresh();
    return cache.Last() == AutostartState::ThisCopy;
  }));
}

}  // namespace
}  // namespace tavrel
