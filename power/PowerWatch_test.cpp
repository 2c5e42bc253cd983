#include "power/PowerWatch.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/WaitUntil.h"

namespace tavrel {
namespace {

const MonitorRect MainMonitor{0, 0, 1920, 1080};
const MonitorRect CarUnitMonitor{1920, 0, 2720, 480};  // 800 x 480 right of the main monitor

// Answers each poll (numbered from 1) from a script and ends the watch after the last one.
struct ScriptedMonitors final : MonitorList {
  ScriptedMonitors(SharedFlags& f, std::function<bool(int)> carPresentAt, int lastPoll)
      : flags(f), carPresent(std::move(carPresentAt)), stopAfter(lastPoll) {}

  std::vector<MonitorRect> Monitors() override {
    int poll = ++polls;
    if (poll >= stopAfter) flags.powerWatchRunning = 0;
    if (carPresent(poll)) return {MainMonitor, CarUnitMonitor};
    return {MainMonitor};
  }

  SharedFlags& flags;
  std::function<bool(int)> carPresent;
  int stopAfter;
  std::atomic<int> polls{0};
};

// Records each action with the poll it followed.
struct RecordingActions final : PowerActions {
  explicit RecordingActions(ScriptedMonitors& m) : monitors(m) {}
  int ShutDownWindows() override {
    taken.push_back("shutdown@" + std::to_string(monitors.polls));
    return 1;
  }
  int SetSuspendState(bool hibernate) override {
    taken.push_back((hibernate ? "hibernate@" : "suspend@") + std::to_string(monitors.polls));
    return 1;
  }
  bool HasAction(int mode, std::string& why) override {
    asked.push_back(mode);
    if (missing) why = "not here";
    return !missing;
  }
  ScriptedMonitors& monitors;
  std::vector<std::string> taken;
  std::vector<int> asked;
  bool missing = false;
};

// Runs the watch's body on this thread with zero-length ticks, for lastPoll polls.
std::vector<std::string> RunWatch(int mode, int wait, std::function<bool(int)> carPresentAt, int lastPoll) {
  SharedFlags flags;
  ScriptedMonitors monitors(flags, std::move(carPresentAt), lastPoll);
  RecordingActions actions(monitors);
  Ticks ticks{0};
  PowerWatch watch(flags, monitors, actions, ticks);
  watch.StoreValues(mode, wait);
  flags.powerWatchRunning = 1;
  EXPECT_EQ(watch.RunPowerWatch(), 0u);
  EXPECT_EQ(monitors.polls, lastPoll);
  return actions.taken;
}

// Present for polls 1..5, gone from poll 6 on.
bool RemovedAt6(int poll) { return poll <= 5; }

TEST(PowerWatch, ActsAtTheWaitthPollWithoutTheMonitorAndAgainEvery60) {
  EXPECT_THAT(RunWatch(1, 30, RemovedAt6, 200), ::testing::ElementsAre("shutdown@35", "shutdown@95", "shutdown@155"));
  EXPECT_THAT(RunWatch(2, 30, RemovedAt6, 100), ::testing::ElementsAre("hibernate@35", "hibernate@95"));
  EXPECT_THAT(RunWatch(3, 30, RemovedAt6, 100), ::testing::ElementsAre("suspend@35", "suspend@95"));
}

TEST(PowerWatch, MonitorBackAtThe29thPollRestartsTheCount) {
  // Gone for polls 6..34 (29 polls), back at 35, gone again from 36: 30 more polls needed.
  auto carPresent = [](int poll) { return poll <= 5 || poll == 35; };
  EXPECT_THAT(RunWatch(1, 30, carPresent, 100), ::testing::ElementsAre("shutdown@65"));
}

TEST(PowerWatch, WaitOfOneOrLessActsAtTheFirstPollWithoutTheMonitor) {
  for (int wait : {1, 0, -5, INT_MIN}) {
    SCOPED_TRACE(wait);
    EXPECT_THAT(RunWatch(1, wait, RemovedAt6, 70), ::testing::ElementsAre("shutdown@6", "shutdown@66"));
  }
  EXPECT_THAT(RunWatch(1, 2, RemovedAt6, 8), ::testing::ElementsAre("shutdown@7"));
}

TEST(PowerWatch, NeverActsWithoutHavingSeenTheCarUnitsMonitor) {
  EXPECT_TRUE(RunWatch(
                  1, 1, [](int) { return false; }, 300)
                  .empty());
}

TEST(PowerWatch, ModesAbove3CountButNeverAct) {
  EXPECT_TRUE(RunWatch(4, 30, RemovedAt6, 300).empty());
  EXPECT_TRUE(RunWatch(99, 0, RemovedAt6, 300).empty());
}

TEST(PowerWatch, TheSupportLogGetsEachDecisionAtItsPoll) {
  // Seen at poll 1, gone at 6, back at 20, gone again from 21: acts at poll 50 and 110.
  auto carPresent = [](int poll) { return poll <= 5 || poll == 20; };
  SharedFlags flags;
  ScriptedMonitors monitors(flags, carPresent, 120);
  RecordingActions actions(monitors);
  struct PollLog final : SupportLog {
    explicit PollLog(ScriptedMonitors& m) : monitors(m) {}
    void Add(int, std::string_view text) override {
      lines.push_back(std::string(text) + " @" + std::to_string(monitors.polls));
    }
    // What was logged is on the disk before the PC goes down.
    void Flush() override { lines.push_back("flush @" + std::to_string(monitors.polls)); }
    ScriptedMonitors& monitors;
    std::vector<std::string> lines;
  } log(monitors);
  Ticks ticks{0};
  PowerWatch watch(flags, monitors, actions, ticks, &log);
  watch.StoreValues(2, 30);
  flags.powerWatchRunning = 1;
  watch.RunPowerWatch();
  EXPECT_THAT(
      log.lines,
      ::testing::ElementsAre(
          "power watch: waiting for the car unit's monitor (auto_power_off=2, auto_power_off_wait=30) @0",
          "power watch: car unit monitor seen @1",
          "power watch: car unit monitor gone, countdown of 30 polls starts @6",
          "power watch: car unit monitor seen again, countdown stopped @20",
          "power watch: car unit monitor gone, countdown of 30 polls starts @21",
          "power watch: countdown over: hibernate (again after 60 polls without the monitor) @50", "flush @50",
          "power watch: countdown over: hibernate (again after 60 polls without the monitor) @110", "flush @110"));
  EXPECT_THAT(actions.taken, ::testing::ElementsAre("hibernate@50", "hibernate@110"));
}

// A PC without the chosen action says so once at the start, and the watch still tries that
// action (never another) when its time comes.
TEST(PowerWatch, AMissingActionIsLoggedAtTheStartAndNoOtherTakesItsPlace) {
  for (int mode : {1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    SharedFlags flags;
    ScriptedMonitors monitors(flags, RemovedAt6, 40);
    RecordingActions actions(monitors);
    actions.missing = true;
    struct Lines final : SupportLog {
      void Add(int, std::string_view text) override { texts.emplace_back(text); }
      std::vector<std::string> texts;
    } log;
    Ticks ticks{0};
    PowerWatch watch(flags, monitors, actions, ticks, &log);
    watch.StoreValues(mode, 30);
    flags.powerWatchRunning = 1;
    watch.RunPowerWatch();
    static const char* const Names[] = {"", "shutdown@35", "hibernate@35", "suspend@35"};
    static const char* const Verbs[] = {"", "shut down", "hibernate", "suspend"};
    if (mode <= 3) {
      EXPECT_THAT(actions.asked, ::testing::ElementsAre(mode));
      EXPECT_THAT(actions.taken, ::testing::ElementsAre(Names[mode]));
      EXPECT_THAT(log.texts,
                  ::testing::Contains(std::string("power watch: this PC cannot ") + Verbs[mode] + ": not here"));
    } else {
      EXPECT_TRUE(actions.asked.empty());
      EXPECT_TRUE(actions.taken.empty());
    }
  }
}

TEST(PowerWatch, OnlyTheCarUnitsSizesCount) {
  struct Case {
    MonitorRect rect;
    bool counts;
  } cases[] = {
      {{0, 0, 720, 480}, true},    {{0, 0, 1280, 720}, true},
      {{0, 0, 800, 480}, true},    {{-800, -480, 0, 0}, true},  // anywhere on the virtual screen
      {{0, 0, 480, 720}, false},                                // turned
      {{0, 0, 480, 800}, false},   {{0, 0, 1920, 1080}, false},
      {{0, 0, 1280, 1024}, false}, {{0, 0, 801, 480}, false},
      {{0, 0, 800, 481}, false},   {{INT_MIN, 0, INT_MAX, 480}, false},  // no overflow in the width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                      << c.rect.bottom);
    EXPECT_EQ(IsCarUnitMonitor(c.rect), c.counts);
  }
}

TEST(PowerWatch, TurnedOrLargeMonitorsDoNotStartTheCount) {
  struct Only final : MonitorList {
    std::vector<MonitorRect> Monitors() override { return {{0, 0, 480, 720}, {480, 0, 2400, 1080}}; }
  } monitors;
  EXPECT_FALSE(CarMonitorFound(monitors));
}

// Threads: a tick long enough that a stop which relied on the forced end would show.
constexpr int TickMs = 200;

bool WaitForPolls(const ScriptedMonitors& monitors, int count) {
  return tavrel::testing::WaitUntil([&] { return monitors.polls >= count; }, 5000);
}

TEST(PowerWatchThread, NoThreadWhenAutoPowerOffIsOff) {
  for (int mode : {0, -1}) {
    SharedFlags flags;
    ScriptedMonitors monitors(
        flags, [](int) { return false; }, INT_MAX);
    RecordingActions actions(monitors);
    Ticks ticks{TickMs};
    PowerWatch watch(flags, monitors, actions, ticks);
    EXPECT_FALSE(watch.Start(mode, 0));
    EXPECT_FALSE(watch.Started());
    EXPECT_EQ(flags.powerWatchRunning, 0);
    EXPECT_TRUE(watch.Stop());
    EXPECT_EQ(monitors.polls, 0);
  }
}

TEST(PowerWatchThread, StopWhileWaitingOrWatchingEndsWithinOneTick) {
  for (bool carPresent : {false, true}) {
    SCOPED_TRACE(carPresent ? "watching" : "waiting");
    SharedFlags flags;
    ScriptedMonitors monitors(
        flags, [carPresent](int) { return carPresent; }, INT_MAX);
    RecordingActions actions(monitors);
    Ticks ticks{TickMs};
    PowerWatch watch(flags, monitors, actions, ticks);
    ASSERT_TRUE(watch.Start(1, 1));
    EXPECT_TRUE(watch.Started());
    EXPECT_EQ(flags.powerWatchRunning, 1);
    // Waiting sleeps 3 ticks between polls, watching 1: stop in the middle of a sleep.
    ASSERT_TRUE(WaitForPolls(monitors, carPresent ? 2 : 1));
    EXPECT_TRUE(watch.Stop()) << "the thread had to be ended by force";
    EXPECT_FALSE(watch.Started());
    EXPECT_EQ(flags.powerWatchRunning, 0);
    int polls = monitors.polls;
    std::this_thread::sleep_for(std::chrono::milliseconds(TickMs + 50));
    EXPECT_EQ(monitors.polls, polls) << "polled after the stop";
    EXPECT_TRUE(actions.taken.empty());
  }
}

}  // namespace
}  // namespace tavrel
