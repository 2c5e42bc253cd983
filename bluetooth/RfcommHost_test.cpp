#include "bluetooth/RfcommHost.h"

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/WaitUntil.h"
#include "bluetooth/testing/FakeHostTransport.h"
#include "bluetooth/testing/FakeWorkers.h"
#include "diag/testing/RecordingSupportLog.h"

namespace tavrel {
namespace {

using testing::EventLog;
using testing::FakeHandsFree;
using testing::FakeHostTransport;
using testing::RecordingStatusPanel;
using testing::WaitUntil;
using testing::WorkerScript;
using Texts = std::vector<std::string>;

const std::string Preparing = "rfcomm ホスト:\tホストの準備中...";
const std::string Registered = "rfcomm ホスト:\t車載器からの接続待ち...";
const std::string StandingBy = "rfcomm ホスト:\t待機中";
const std::string GaveUp = "rfcomm ホスト:\tなし(接続を中断しました)";
const std::string SocketFailure = "rfcomm ホスト:\tBluetooth socketを利用できません";
const std::string CarUnitConnected = "rfcomm ホスト:\t[00aa:bbccddee:ch.3]から接続されました";

std::string WaitText(int period, int remaining) {
  return "rfcomm ホスト:\t接続待ち..." + std::to_string(period) + "回目(あと " + std::to_string(remaining) + " 秒待機)";
}

struct HostFixture : ::testing::Test {
  SharedFlags flags;
  RecordingStatusPanel status;
  Ticks ticks{2};
  EventLog log;
  FakeHostTransport transport{log};
  FakeHandsFree handsFree{log};
  WorkerScript worker;
  std::vector<std::string> diagnostics;
  HostEnvironment env{flags,
                      status,
                      ticks,
                      transport,
                      handsFree,
                      testing::FakeWorkerStarter(worker, flags, log),
                      [this](const std::string& line) { diagnostics.push_back(line); }};
  std::future<void> host;

  HostFixture() { flags.hostRunning = 1; }
  ~HostFixture() override {
    flags.hostRunning = 0;
    if (host.valid()) host.wait();
  }

  void Start() {
    host = std::async(std::launch::async, [this] { RunRfcommHost(env); });
  }
  // The thread must end by itself within the bound.
  ::testing::AssertionResult Ended(int boundMs = 10000) {
    if (host.wait_for(std::chrono::milliseconds(boundMs)) == std::future_status::ready) {
      return ::testing::AssertionSuccess();
    }
    flags.hostRunning = 0;
    return ::testing::AssertionFailure() << "the host thread did not end";
  }
  void RunToEnd() {
    Start();
    ASSERT_TRUE(Ended());
  }
  // The program closes at the first wait of the given cycle.
  void CloseAtCycle(
      int lastCycle, std::function<int(int, int)> firstCycles = [](int, int) { return 0; }) {
    transport.onWait = [this, lastCycle, firstCycles](int cycle, int wait) {
      if (cycle >= lastCycle) {
        flags.hostRunning = 0;
        return 0;
      }
      return firstCycles(cycle, wait);
    };
  }
  Texts HostTexts() { return status.Texts(StatusControl::HostLine); }
  int Position(const std::string& event, int from = 0) { return log.Find(event, from); }
};

TEST_F(HostFixture, SearchCountsDownTenThenElevenSecondsUntilTheCarUnitIsFound) {
  transport.searchFailures = 2;
  CloseAtCycle(1);
  RunToEnd();

  Texts expected;
  for (int s = 10; s >= 1; --s) expected.push_back("車載器:\t\t検索中...1回目 (あと " + std::to_string(s) + " 秒待機)");
  for (int s = 11; s >= 1; --s) expected.push_back("車載器:\t\t検索中...2回目 (あと " + std::to_string(s) + " 秒待機)");
  expected.push_back("車載器:\t\t[SPH-DA0123]");
  EXPECT_EQ(status.Texts(StatusControl::CarUnitLine), expected);
  EXPECT_EQ(log.Count("Find"), 3);
  EXPECT_EQ(HostTexts().front(), Preparing);
}

TEST_F(HostFixture, ClosingDuringTheSearchEndsTheThreadWithinATick) {
  transport.searchFailures = 1000000;
  Start();
  ASSERT_TRUE(WaitUntil([&] { return status.Texts(StatusControl::CarUnitLine).size() >= 3; }));
  flags.hostRunning = 0;
  ASSERT_TRUE(Ended(2000));
  EXPECT_EQ(log.Count("Startup"), 0);
}

TEST_F(HostFixture, NobodyConnectsWaitsThroughTheTimetableThenPausesUntilResumed) {
  CloseAtCycle(2);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return flags.waitPaused == 1 && log.Count("Cleanup") == 1; }));
  ticks.Sleep(5);
  EXPECT_EQ(transport.cycles, 1) << "the host must stay paused";

  // Period 1 has length 0: its only pass shows -1 and ends it with the first restart.
  Texts texts = HostTexts();
  ASSERT_GE(texts.size(), 6u);
  EXPECT_EQ(Texts(texts.begin(), texts.begin() + 6),
            (Texts{Preparing, Registered, WaitText(1, -1), StandingBy, WaitText(2, 9), WaitText(2, 8)}));
  EXPECT_EQ(Texts(texts.end() - 3, texts.end()), (Texts{WaitText(9, 1), WaitText(9, 0), GaveUp}));
  EXPECT_EQ(transport.totalWaits, 361);
  EXPECT_EQ(log.Count("Restart"), 8);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), StandingBy), 8);
  EXPECT_TRUE(status.ResumeShown());
  EXPECT_EQ(log.Count("Accept"), 0);
  Texts events = log.Events();
  EXPECT_EQ(Texts(events.end() - 3, events.end()), (Texts{"Delete", "CloseListener", "Cleanup"}));

  // The resume button: registered again and waiting from period 1, with no new search.
  flags.waitPaused = 0;
  ASSERT_TRUE(Ended());
  EXPECT_EQ(transport.cycles, 2);
  EXPECT_EQ(log.Count("Find"), 1);
  EXPECT_EQ(log.Count("Register"), 2);
  texts = HostTexts();
  EXPECT_EQ(Texts(texts.end() - 4, texts.end()), (Texts{Preparing, Registered, WaitText(1, -1), StandingBy}));
  EXPECT_EQ(status.Texts(StatusControl::CarUnitLine), (Texts{"車載器:\t\t[SPH-DA0123]", "車載器:\t\t[SPH-DA0123]"}));
}

TEST_F(HostFixture, ClosingWhilePausedEndsTheThreadWithinATick) {
  Start();
  ASSERT_TRUE(WaitUntil([&] { return flags.waitPaused == 1 && log.Count("Cleanup") == 1; }));
  flags.hostRunning = 0;
  ASSERT_TRUE(Ended(ticks.ToMs(1) + 1000));
  EXPECT_EQ(transport.cycles, 1);
  EXPECT_EQ(flags.waitPaused, 1);
}

TEST_F(HostFixture, ConnectionInThePassThatEndsPeriodNineIsAcceptedAfterGivingUp) {
  transport.onWait = [](int cycle, int wait) { return cycle == 1 && wait == 361 ? 1 : 0; };
  worker.raiseLinkLostAt = 1;
  Start();
  ASSERT_TRUE(WaitUntil([&] { return flags.waitPaused == 1 && log.Count("Cleanup") == 1; }));
  ticks.Sleep(5);
  EXPECT_EQ(transport.cycles, 1) << "after that link the host pauses";
  flags.hostRunning = 0;
  ASSERT_TRUE(Ended());

  Texts texts = HostTexts();
  EXPECT_EQ(Texts(texts.end() - 3, texts.end()), (Texts{WaitText(9, 0), GaveUp, CarUnitConnected}));
  EXPECT_TRUE(status.ResumeShown());
  EXPECT_EQ(log.Count("Restart"), 8);
  int accept = Position("Accept");
  ASSERT_GE(accept, 0);
  EXPECT_LT(accept, Position("StopHeadset"));
  EXPECT_LT(Position("StopHeadset"), Position("Worker 101 linkActive=1"));
  EXPECT_LT(Position("CloseConnection 101"), Position("Delete"));
}

TEST_F(HostFixture, ConnectionInAPassThatEndsAPeriodComesAfterTheRestart) {
  // Pass 11 ends period 2.
  CloseAtCycle(2, [](int, int wait) { return wait == 11 ? 1 : 0; });
  worker.raiseLinkLostAt = 1;
  RunToEnd();

  int ready = Position("Ready");
  EXPECT_EQ(Position("Restart", Position("Restart") + 1), ready + 1);
  EXPECT_EQ(log.Events()[ready + 1], "Restart");
  EXPECT_EQ(log.Events()[ready + 2], "Accept");
  Texts texts = HostTexts();
  auto connected = std::find(texts.begin(), texts.end(), CarUnitConnected);
  ASSERT_NE(connected, texts.end());
  EXPECT_EQ(*(connected - 1), StandingBy);
  EXPECT_EQ(*(connected - 2), WaitText(2, 0));
}

// A host of its own for one case of a table: the fixture's fakes, fresh for the case.
struct HostRig {
  HostRig(const Ticks& ticks, const WorkerScript& script)
      : env{flags,
            status,
            ticks,
            transport,
            handsFree,
            testing::FakeWorkerStarter(script, flags, log),
            [this](const std::string& line) { diagnostics.push_back(line); },
            &supportLog} {
    flags.hostRunning = 1;
  }
  ~HostRig() {
    flags.hostRunning = 0;
    if (host.valid()) host.wait();
  }

  void Start() {
    host = std::async(std::launch::async, [this] { RunRfcommHost(env); });
  }
  // False when the host thread did not end in time: it is then told to close, and waited for.
  bool Ended() {
    bool ended = host.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) flags.hostRunning = 0;
    host.wait();
    return ended;
  }
  bool Run() {
    Start();
    return Ended();
  }

  SharedFlags flags;
  RecordingStatusPanel status;
  EventLog log;
  FakeHostTransport transport{log};
  FakeHandsFree handsFree{log};
  testing::RecordingSupportLog supportLog;
  std::vector<std::string> diagnostics;
  HostEnvironment env;
  std::future<void> host;
};

// One link in the first cycle's third wait, then the program closes in the second cycle.
struct OneLink : HostRig {
  OneLink(const Ticks& ticks, const WorkerScript& script) : HostRig(ticks, script) {
    transport.onWait = [this](int cycle, int wait) {
      if (cycle == 2) flags.hostRunning = 0;
      return cycle == 1 && wait == 3 ? 1 : 0;
    };
  }
};

TEST_F(HostFixture, EveryEndOfALinkClosesItAndWaitsAgainFromPeriodOne) {
  struct Case {
    const char* name;
    WorkerScript script;
    bool terminated;
  } cases[] = {
      {"the worker raises linkLost", {.raiseLinkLostAt = 2}, false},
      {"the worker ends by itself without linkLost", {.endAt = 2}, false},
      {"no worker thread could be made", {.failsToStart = true}, false},
      {"the worker does not stop in time", {.raiseLinkLostAt = 2, .ignoresStop = true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneLink link(ticks, c.script);
    ASSERT_TRUE(link.Run());
    SharedFlags& flags = link.flags;
    RecordingStatusPanel& status = link.status;
    EventLog& log = link.log;
    FakeHostTransport& transport = link.transport;

    EXPECT_EQ(flags.linkLost, 0);
    EXPECT_EQ(flags.linkActive, 0);
    EXPECT_EQ(transport.cycles, 2);
    EXPECT_EQ(log.Count("Terminate"), c.terminated ? 1 : 0);
    Texts events = log.Events();
    auto at = [&](const std::string& e) { return log.Find(e); };
    EXPECT_LT(at("StopHeadset"), at("Worker 101 linkActive=1"));
    if (!c.script.failsToStart) {
      EXPECT_LT(at("WorkerClosed"), at("CloseConnection 101"));
    }
    EXPECT_LT(at("Worker 101 linkActive=1"), at("CloseConnection 101"));
    int deleted = at("Delete");
    EXPECT_LT(at("CloseConnection 101"), deleted);
    EXPECT_EQ(Texts(events.begin() + deleted, events.begin() + deleted + 4),
              (Texts{"Delete", "CloseListener", "Cleanup", "Startup"}));
    Texts texts = status.Texts(StatusControl::HostLine);
    EXPECT_EQ(Texts(texts.end() - 4, texts.end()), (Texts{Preparing, Registered, WaitText(1, -1), StandingBy}));
  }
}

TEST_F(HostFixture, TheSupportLogGetsEachLinksStartAndItsEndWithTheReason) {
  struct Case {
    WorkerScript script;
    const char* end;
  } cases[] = {
      {{.raiseLinkLostAt = 2, .exitCode = 3}, "link end: link lost, worker exit code 3"},
      {{.endAt = 2, .exitCode = 3}, "link end: the worker ended, worker exit code 3"},
      {{.clearHostRunningAt = 2}, "link end: stop, worker exit code 0"},
      {{.failsToStart = true}, "link end: no worker thread"},
      {{.raiseLinkLostAt = 2, .ignoresStop = true}, "link end: link lost, the worker ended by force"},
      // The worker ends at the wait where it raised linkLost or saw the program close.
      {{.raiseLinkLostAt = 2, .endAt = 2, .exitCode = 3}, "link end: link lost, worker exit code 3"},
      {{.endAt = 2, .clearHostRunningAt = 2}, "link end: stop, worker exit code 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    OneLink link(ticks, c.script);
    ASSERT_TRUE(link.Run());
    testing::RecordingSupportLog& supportLog = link.supportLog;
    EXPECT_EQ(supportLog.Texts(), (Texts{"link start: 00aa:bbccddee channel 3", c.end}));
    // On the disk once the link is over: the PC may lose its power next.
    EXPECT_EQ(supportLog.Flushes(), (std::vector<std::size_t>{2}));
  }
}

// From a link's start to its end the host thread holds the PC and its screens awake, and says
// so in the support log; a refusal is logged and changes nothing else.
TEST_F(HostFixture, ALinkKeepsThePcAndItsScreensAwakeUntilItEnds) {
  for (bool granted : {true, false}) {
    SCOPED_TRACE(granted ? "granted" : "refused");
    const WorkerScript script{.raiseLinkLostAt = 2};
    OneLink link(ticks, script);
    testing::FakeKeepAwake awake(link.log);
    awake.granted = granted;
    link.env.awake = &awake;
    ASSERT_TRUE(link.Run());
    EventLog& log = link.log;
    EXPECT_EQ(log.Count("HoldAwake"), 1);
    EXPECT_LT(log.Find("Accept"), log.Find("HoldAwake"));
    EXPECT_LT(log.Find("HoldAwake"), log.Find("StopHeadset"));
    EXPECT_LT(log.Find("HoldAwake"), log.Find("Worker 101 linkActive=1"));
    Texts lines = link.supportLog.Texts();
    if (granted) {
      EXPECT_EQ(log.Count("ReleaseAwake"), 1);
      EXPECT_LT(log.Find("CloseConnection 101"), log.Find("ReleaseAwake"));
      EXPECT_LT(log.Find("ReleaseAwake"), log.Find("Delete"));
      EXPECT_EQ(lines, (Texts{"link start: 00aa:bbccddee channel 3", "link: the PC and its screens are kept awake",
                              "link end: link lost, worker exit code 0", "link: the PC may sleep again"}));
    } else {
      EXPECT_EQ(log.Count("ReleaseAwake"), 0);
      EXPECT_EQ(lines, (Texts{"link start: 00aa:bbccddee channel 3",
                              "link: Windows refused to keep the PC and its screens awake",
                              "link end: link lost, worker exit code 0"}));
    }
  }
}

// A refusal is the same at every link: it is said once, and again only after a hold that
// succeeded (logind gone for good must not fill the log, one that comes back is news).
TEST_F(HostFixture, ARefusalToKeepAwakeIsSaidOncePerOutage) {
  // Four links: refused, refused, held, refused.
  struct ScriptedAwake final : KeepAwake {
    std::vector<bool> grants{false, false, true, false};
    std::size_t holds = 0;
    bool Hold() override { return holds < grants.size() && grants[holds++]; }
    void Release() override {}
  } awake;
  const WorkerScript script{.raiseLinkLostAt = 2};
  HostRig rig(ticks, script);
  rig.transport.onWait = [&rig](int cycle, int wait) {
    if (cycle == 5) rig.flags.hostRunning = 0;
    return cycle <= 4 && wait == 3 ? 1 : 0;
  };
  rig.env.awake = &awake;
  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(awake.holds, 4u);
  Texts lines = rig.supportLog.Texts();
  auto said = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  EXPECT_EQ(said("link: Windows refused to keep the PC and its screens awake"), 2) << ::testing::PrintToString(lines);
  EXPECT_EQ(said("link: the PC and its screens are kept awake"), 1);
}

// A resume of Windows: whatever the host was doing between links (waiting, paused after giving
// up, resting after a failure), the listener is given up and a fresh cycle starts at once, with
// a new socket, a new record and the wait from period 1.
TEST_F(HostFixture, AResumeOfWindowsStartsAFreshListeningCycleAtOnce) {
  const Texts freshCycle = {"Delete", "CloseListener", "Cleanup", "Startup", "Socket",  "Protocol",
                            "Bind",   "Query1",        "Query2",  "Listen",  "Register"};
  auto expectFreshCycle = [&](EventLog& events) {
    Texts all = events.Events();
    int deleted = events.Find("Delete");
    ASSERT_GE(deleted, 0);
    ASSERT_GE(all.size(), deleted + freshCycle.size());
    EXPECT_EQ(Texts(all.begin() + deleted, all.begin() + deleted + freshCycle.size()), freshCycle);
  };

  {
    SCOPED_TRACE("waiting");
    testing::RecordingSupportLog supportLog;
    env.log = &supportLog;
    CloseAtCycle(2, [this](int, int wait) {
      if (wait == 20) flags.powerResumed = 1;
      return 0;
    });
    RunToEnd();
    expectFreshCycle(log);
    EXPECT_EQ(transport.cycles, 2);
    EXPECT_EQ(flags.powerResumed, 0);
    EXPECT_EQ(log.Count("Restart"), 2 + 1);  // ends of periods 1 and 2, then period 1 again
    Texts texts = HostTexts();
    EXPECT_EQ(Texts(texts.end() - 4, texts.end()), (Texts{Preparing, Registered, WaitText(1, -1), StandingBy}));
    EXPECT_EQ(supportLog.Texts(), (Texts{"host: Windows resumed: a fresh listening cycle"}));
    env.log = nullptr;
  }
  {
    SCOPED_TRACE("paused");
    HostRig rig(ticks, worker);
    rig.transport.onWait = [&rig](int cycle, int) {
      if (cycle == 2) rig.flags.hostRunning = 0;
      return 0;
    };
    rig.Start();
    ASSERT_TRUE(WaitUntil([&] { return rig.flags.waitPaused == 1 && rig.log.Count("Cleanup") == 1; }));
    ticks.Sleep(3);
    EXPECT_EQ(rig.transport.cycles, 1);
    rig.flags.powerResumed = 1;  // no press of the resume button
    ASSERT_TRUE(rig.Ended());
    EXPECT_EQ(rig.transport.cycles, 2);
    EXPECT_EQ(rig.flags.waitPaused, 0);
    EXPECT_EQ(rig.flags.powerResumed, 0);
  }
  {
    SCOPED_TRACE("resting after a failure");
    HostRig rig(ticks, worker);
    rig.transport.failAtCycle = [](int cycle) { return cycle == 1 ? std::string("Listen") : std::string(); };
    rig.transport.onTick = [&rig](int tick) {
      if (tick == 3) rig.flags.powerResumed = 1;
    };
    rig.transport.onWait = [&rig](int cycle, int) {
      if (cycle == 2) rig.flags.hostRunning = 0;
      return 0;
    };
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.log.Count("Tick"), 3);  // not the 10 of a first failure
    EXPECT_EQ(rig.transport.cycles, 2);
    EXPECT_EQ(rig.log.Count("Register"), 1);
  }
}

TEST_F(HostFixture, ClosingDuringALinkEndsTheWorkerAndTheThread) {
  transport.onWait = [](int, int wait) { return wait == 1 ? 1 : 0; };
  worker.clearHostRunningAt = 3;
  RunToEnd();
  EXPECT_EQ(transport.cycles, 1);
  Texts events = log.Events();
  EXPECT_EQ(Texts(events.end() - 5, events.end()),
            (Texts{"WorkerClosed", "CloseConnection 101", "Delete", "CloseListener", "Cleanup"}));
  EXPECT_EQ(flags.linkActive, 0);
}

TEST_F(HostFixture, SocketFailureAtAnyStepReleasesWhatTheCycleOpenedThenRestsAndPreparesAgain) {
  const Texts all = {"Delete", "CloseListener", "Cleanup"};
  const Texts socketAndLayer = {"CloseListener", "Cleanup"};
  struct Case {
    const char* step;  // "Select": the select of the connection wait fails
    Texts released;
  } cases[] = {
      {"Startup", {}},
      {"Socket", {"Cleanup"}},
      {"Protocol", socketAndLayer},
      {"Bind", socketAndLayer},
      {"Query2", socketAndLayer},
      {"Listen", socketAndLayer},
      {"Register", socketAndLayer},
      {"Accept", all},
      {"Select", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string step = c.step;
    HostRig rig(ticks, worker);
    SharedFlags& flags = rig.flags;
    RecordingStatusPanel& status = rig.status;
    EventLog& log = rig.log;
    FakeHostTransport& transport = rig.transport;
    transport.failAtCycle = [&](int cycle) { return cycle == 1 ? step : ""; };
    transport.onWait = [&](int cycle, int) {
      if (cycle == 1) return step == "Select" ? -1 : 1;
      flags.hostRunning = 0;
      return 0;
    };
    Texts hostLineAtTicks;
    transport.onTick = [&](int) { hostLineAtTicks.push_back(status.Last(StatusControl::HostLine)); };
    ASSERT_TRUE(rig.Run());

    EXPECT_EQ(transport.cycles, 2) << "the host prepares again after the failure";
    Texts events = log.Events();
    int failed = log.Find(step == "Select" ? "Ready" : step);
    int again = log.Find("Startup", failed + 1);
    ASSERT_GE(failed, 0);
    ASSERT_GT(again, failed);
    Texts expected = c.released;
    expected.insert(expected.end(), 10, "Tick");
    EXPECT_EQ(Texts(events.begin() + failed + 1, events.begin() + again), expected);
    // The failure text stays for the whole rest; the next cycle starts as the first did.
    EXPECT_EQ(hostLineAtTicks, Texts(10, SocketFailure));
    Texts texts = status.Texts(StatusControl::HostLine);
    auto second = std::find(texts.begin() + 1, texts.end(), Preparing);
    ASSERT_NE(second, texts.end());
    EXPECT_EQ(*(second - 1), SocketFailure);
    EXPECT_EQ(Texts(second, second + 2), (Texts{Preparing, Registered}));
    EXPECT_EQ(log.Count("StopHeadset"), 0);
    if (step == "Select") {
      EXPECT_EQ(log.Count("Accept"), 0) << "no accept on a failed select";
    }
    const std::string local = "Local Bluetooth device is 0011aabbccdd \nServer channel = 5\n";
    if (step == "Accept") {
      EXPECT_EQ(rig.diagnostics, (Texts{local, "Socket bind, error 10050\n", local}));
    }
    if (step == "Select") {
      EXPECT_EQ(rig.diagnostics, (Texts{local, "Socket select, error 10050\n", local}));
    }
  }
}

// A car unit that starts pages the PC: once a second the paused host looks at its record, and
// a record that turns connected resumes the wait as the button would. A record that was
// connected already when the pause began, or that cannot be read, resumes nothing.
TEST(HostPause, ThePausedWaitResumesWhenTheCarUnitsRecordTurnsConnected) {
  using Look = std::optional<bool>;
  struct Case {
    const char* name;
    std::vector<Look> looks;  // the last one repeats
    bool resumes;
  } cases[] = {
      {"turns connected", {false, false, true}, true},
      {"turns connected after an unknown look", {false, std::nullopt, true}, true},
      {"connected from the start", {true}, false},
      {"never known", {std::nullopt}, false},
      {"never connected", {false}, false},
  };
  const Ticks ticks{2};
  const WorkerScript script;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRig rig(ticks, script);
    rig.transport.onConnectedLook = [&](int look) {
      return c.looks[std::min<std::size_t>(static_cast<std::size_t>(look), c.looks.size()) - 1];
    };
    rig.transport.onWait = [&](int cycle, int) {
      if (cycle == 2) rig.flags.hostRunning = 0;
      return 0;
    };
    rig.Start();
    ASSERT_TRUE(WaitUntil([&] { return rig.transport.connectedLooks >= 12 || rig.transport.cycles == 2; }));
    const bool resumed = rig.transport.cycles == 2;
    rig.flags.hostRunning = 0;
    ASSERT_TRUE(rig.Ended());
    EXPECT_EQ(resumed, c.resumes);
    const Texts lines = rig.supportLog.Texts();
    const bool logged = std::find(lines.begin(), lines.end(),
                                  "host: the car unit connected to this PC: the paused wait resumes") != lines.end();
    EXPECT_EQ(logged, c.resumes);
    EXPECT_EQ(rig.transport.lookedAt, rig.transport.carUnit.address);
    if (c.resumes) {
      EXPECT_EQ(rig.transport.connectedLooks, static_cast<int>(c.looks.size()));
      EXPECT_EQ(rig.log.Count("Find"), 1) << "no new search";
    }
  }
}

// A failed accept that names one incoming connection (a neighbour's device failing
// authentication, a peer that reset or gave up) keeps the listener, its record and the wait;
// only an error of the listening socket itself starts a new cycle.
TEST(HostAccept, AFailedAcceptKeepsTheListenerUnlessTheListeningSocketFailed) {
  struct Case {
    const char* name;
    int error;
    bool keepsListener;
  } cases[] = {
      {"host down (authentication failed)", SocketHostDown, true},
      {"connection reset", SocketConnectionReset, true},
      {"connection aborted", SocketConnectionAborted, true},
      {"network down", SocketNetworkDown, false},
      {"not a socket", SocketNotSocket, false},
      {"invalid", SocketInvalid, false},
  };
  const Ticks ticks{2};
  const WorkerScript script{.raiseLinkLostAt = 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRig rig(ticks, script);
    FakeHostTransport& transport = rig.transport;
    EventLog& log = rig.log;
    transport.acceptError = c.error;
    transport.failAtCycle = [&](int) { return log.Count("Accept") == 1 ? "Accept" : ""; };
    transport.onWait = [&](int cycle, int wait) {
      if (cycle == (c.keepsListener ? 2 : 3)) rig.flags.hostRunning = 0;
      return cycle == 1 || wait == 1 ? 1 : 0;  // the second accept takes the car unit
    };
    ASSERT_TRUE(rig.Run());

    const int failed = log.Find("Accept");
    const int next = log.Find("Accept", failed + 1);
    ASSERT_GE(failed, 0);
    ASSERT_GT(next, failed);
    const Texts events = log.Events();
    Texts between(events.begin() + failed + 1, events.begin() + next);
    const Texts host = rig.status.Texts(StatusControl::HostLine);
    const bool failureShown = std::find(host.begin(), host.end(), SocketFailure) != host.end();
    const Texts lines = rig.supportLog.Texts();
    const std::string logged =
        "host: an incoming connection failed, error " + std::to_string(c.error) + "; still waiting";
    if (c.keepsListener) {
      EXPECT_EQ(between, Texts{"Ready"}) << "the same listener takes the next peer";
      EXPECT_EQ(log.Count("Tick"), 0);
      EXPECT_FALSE(failureShown);
      EXPECT_NE(std::find(lines.begin(), lines.end(), logged), lines.end());
      EXPECT_NE(log.Find("Worker 101 linkActive=1"), -1) << "the car unit is served in the same cycle";
    } else {
      EXPECT_EQ(Texts(between.begin(), between.begin() + 3), (Texts{"Delete", "CloseListener", "Cleanup"}));
      EXPECT_EQ(log.Count("Tick"), 10);
      EXPECT_TRUE(failureShown);
      EXPECT_EQ(std::find(lines.begin(), lines.end(), logged), lines.end());
    }
  }
}

TEST_F(HostFixture, RestGrowsASecondPerFailureInARowUpToAMinuteAndARegistrationResetsIt) {
  struct Stretch {
    int lastCycle;
    const char* failing;
  } plan[] = {{55, "Register"}, {56, "Accept"}, {57, "Socket"}, {58, ""}};
  transport.failAtCycle = [&](int cycle) -> std::string {
    for (const Stretch& s : plan)
      if (cycle <= s.lastCycle) return s.failing;
    return "";
  };
  CloseAtCycle(58, [](int, int) { return 1; });
  RunToEnd();

  std::vector<int> ticksAfterCycle;
  for (const std::string& event : log.Events()) {
    if (event == "Startup") ticksAfterCycle.push_back(0);
    if (event == "Tick") ++ticksAfterCycle.back();
  }
  std::vector<int> expected;
  for (int failure = 1; failure <= 55; ++failure) expected.push_back(std::min(9 + failure, 60));
  expected.push_back(10);  // the accept failed after a registration
  expected.push_back(11);
  expected.push_back(0);
  EXPECT_EQ(ticksAfterCycle, expected);
}

TEST_F(HostFixture, ClosingDuringTheRestEndsTheThreadAtTheNextTick) {
  transport.failAt = "Socket";
  transport.onTick = [&](int tick) {
    if (tick == 14) flags.hostRunning = 0;  // the 4th of the 11 ticks after the second failure
  };
  RunToEnd();
  EXPECT_EQ(log.Count("Tick"), 14);
  EXPECT_EQ(transport.cycles, 2);
  EXPECT_EQ(HostTexts().back(), SocketFailure);
}

std::string Refused(const char* address) {
  return "rfcomm ホスト:\t[" + std::string(address) + "]からの接続を拒否しました";
}

TEST_F(HostFixture, AnotherCarUnitThatWindowsKnowsIsAcceptedAndNamedAndOthersAreRefused) {
  using testing::Paired;
  transport.known.devices = {Paired("Phone", 0x10), Paired("sph-da0x", 0x20), Paired("SPH-DA0123", 0x40)};
  transport.peers = {{0x10, 1}, {0x20, 2}, {0x30, 3}, {0x30, 4}, {0x30, 5}};
  CloseAtCycle(2, [this](int, int wait) {
    // Paired after its first tries: once the refusal is older than ten seconds, it is looked
    // up again.
    if (wait == 19) transport.known.devices.insert(transport.known.devices.begin() + 1, Paired("SPH-DA99 リア", 0x30));
    return (wait >= 2 && wait <= 5) || wait == 20 ? 1 : 0;
  });
  worker.raiseLinkLostAt = 1;
  RunToEnd();

  Texts texts = HostTexts();
  auto first = std::find(texts.begin(), texts.end(), Refused("0000:00000010"));
  ASSERT_NE(first, texts.end());
  // Four in one second, the last one refused from memory; the countdown goes on by seconds.
  EXPECT_EQ(Texts(first - 1, first + 5), (Texts{WaitText(2, 9), Refused("0000:00000010"), Refused("0000:00000020"),
                                                Refused("0000:00000030"), Refused("0000:00000030"), WaitText(2, 8)}));
  auto linked = std::find(texts.begin(), texts.end(), "rfcomm ホスト:\t[0000:00000030:ch.5]から接続されました");
  ASSERT_NE(linked, texts.end());
  EXPECT_EQ(*(linked - 1), WaitText(3, 15));
  EXPECT_EQ(log.Count("Lookup"), 4);
  EXPECT_EQ(log.Count("Restart"), 3);  // two before the link, one as the next cycle begins
  EXPECT_EQ(log.Count("Worker 105 linkActive=1"), 1);
  EXPECT_EQ(log.Count("StopHeadset"), 1);
  // The unit that linked is the one named from then on.
  EXPECT_EQ(status.Texts(StatusControl::CarUnitLine),
            (Texts{"車載器:\t\t[SPH-DA0123]", "車載器:\t\t[SPH-DA99 リア]", "車載器:\t\t[SPH-DA99 リア]"}));
}

TEST_F(HostFixture, AFloodOfRefusedPeersNeitherShortensTheWaitNorBringsRestarts) {
  ticks.ms = 8;
  transport.readyAfterMs = 2;  // a stranger every quarter of a second, all the time
  transport.peers.assign(2000, HostAddress{0x10, 9});
  transport.onWait = [](int cycle, int) { return cycle == 1 ? 1 : 0; };
  Start();
  ASSERT_TRUE(WaitUntil([&] { return flags.waitPaused == 1 && log.Count("Cleanup") == 1; }));
  flags.hostRunning = 0;
  ASSERT_TRUE(Ended());

  Texts texts = HostTexts();
  auto waitTexts = std::count_if(texts.begin(), texts.end(),
                                 [](const std::string& t) { return t.starts_with("rfcomm ホスト:\t接続待ち..."); });
  EXPECT_EQ(waitTexts, 361);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), GaveUp), 1);
  EXPECT_EQ(log.Count("Restart"), 8);
  // The whole timetable passed, 361 seconds, however many came meanwhile.
  EXPECT_GE(transport.nowMs, ticks.ToMs(360));
  EXPECT_LE(transport.nowMs, ticks.ToMs(362));
  EXPECT_GE(log.Count("Accept"), 4 * 360);
  // The same stranger is searched for once in ten seconds, not at every try.
  EXPECT_GE(log.Count("Lookup"), 36);
  EXPECT_LE(log.Count("Lookup"), 38);
  EXPECT_EQ(log.Count("StopHeadset"), 0);  // nobody was linked
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(HostFixture, CarUnitNamesOfTheLongestLengthShowWhole) {
  // Windows gives at most 247 UTF-16 units of a name; a surrogate pair is two of them.
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {
      {"247 units, 3 bytes each after the prefix", "SPH-DA0" + Repeat("車", 240)},
      {"pairs past the old 512-byte cut", "SPH-DA99" + Repeat("あ", 149) + Repeat("\U0001F697", 44) + "xx"},
      {"pairs only", "SPH-DA0" + Repeat("\U0001F698", 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRig rig(ticks, worker);
    rig.transport.carUnit.name = c.name;
    rig.transport.onWait = [&rig](int, int) {
      rig.flags.hostRunning = 0;
      return 0;
    };
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.status.Texts(StatusControl::CarUnitLine), Texts{"車載器:\t\t[" + c.name + "]"});
  }
  // The longest car unit line there is, in UTF-8 bytes.
  EXPECT_EQ(std::string("車載器:\t\t[" + cases[0].name + "]").size(), 741u);
}

TEST_F(HostFixture, APeerThatIsNoCarUnitIsRefusedAndCostsTheWaitNoTime) {
  transport.peers = {{0x001122334455ull, 7}};
  CloseAtCycle(2, [](int, int wait) { return wait == 3 || wait == 5 ? 1 : 0; });
  worker.raiseLinkLostAt = 1;
  RunToEnd();

  Texts texts = HostTexts();
  auto first = std::find(texts.begin(), texts.end(), WaitText(2, 9));
  ASSERT_NE(first, texts.end());
  // The refusal's second is waited out (the fourth select) before the next one is counted.
  EXPECT_EQ(Texts(first, first + 5),
            (Texts{WaitText(2, 9), WaitText(2, 8), Refused("0011:22334455"), WaitText(2, 7), CarUnitConnected}));
  Texts events = log.Events();
  int refused = Position("Accept");
  EXPECT_EQ(Texts(events.begin() + refused + 1, events.begin() + refused + 3),
            (Texts{"Lookup", "CloseConnection 101"}));
  EXPECT_EQ(log.Count("Worker 101 linkActive=1"), 0);
  EXPECT_EQ(log.Count("StopHeadset"), 1);
  EXPECT_LT(Position("StopHeadset"), Position("Worker 102 linkActive=1"));
  EXPECT_EQ(diagnostics, (Texts{"Local Bluetooth device is 0011aabbccdd \nServer channel = 5\n",
                                "\nConnection came from 001122334455 to channel 7\n",
                                "\nConnection came from 00aabbccddee to channel 3\n", "\nAfter Accept\n",
                                "Local Bluetooth device is 0011aabbccdd \nServer channel = 5\n"}));
}

}  // namespace
}  // namespace tavrel
