#include "bluetooth/RfcommHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "bluetooth/testing/FakeHostTransport.h"
#include "bluetooth/testing/FakeWorkers.h"
#include "link/testing/RecordingStatusPanel.h"

namespace tavrel {
namespace {

using testing::EventLog;
using testing::FakeHandsFree;
using testing::FakeHostTransport;
using testing::RecordingStatusPanel;
using testing::WorkerScript;
using Texts = std::vector<std::string>;

const std::string Preparing = "rfcomm ホスト:\tホストの準備中...";
const std::string Registered = "rfcomm ホスト:\t車載器からの接続待ち...";
const std::string StandingBy = "rfcomm ホスト:\t待機中";
const std::string GaveUp = "rfcomm ホスト:\tなし(接続を中断しました)";
const std::string SocketFailure = "rfcomm ホスト:\tBluetooth socketを利用できません";
const std::string CarUnitConnected = "rfcomm ホスト:\t[00aa:bbccddee:ch.3]から接続されました";

std::string WaitText(int period, int remaining) {
  return "rfcomm ホスト:\t接続待ち..." + std::to_string(period) + "回目(あと " + std::to_string(remaining) +
         " 秒待機)";
}

// Polls a condition for at most `boundMs`.
template <class Condition>
bool WaitUntil(Condition condition, int boundMs = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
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
  HostEnvironment env{flags, status, ticks, transport, handsFree,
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
  void CloseAtCycle(int lastCycle, std::function<int(int, int)> firstCycles = [](int, int) { return 0; }) {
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
  // Pass 11 ends period 2; a failed select counts as a pending connection.
  CloseAtCycle(2, [](int, int wait) { return wait == 11 ? -1 : 0; });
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
    SharedFlags flags;
    flags.hostRunning = 1;
    RecordingStatusPanel status;
    EventLog log;
    FakeHostTransport transport{log};
    FakeHandsFree handsFree{log};
    transport.onWait = [&](int cycle, int wait) {
      if (cycle == 2) flags.hostRunning = 0;
      return cycle == 1 && wait == 3 ? 1 : 0;
    };
    HostEnvironment env{flags, status, ticks, transport, handsFree, testing::FakeWorkerStarter(c.script, flags, log), {}};
    auto run = std::async(std::launch::async, [&] { RunRfcommHost(env); });
    bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) flags.hostRunning = 0;  // let the thread go so that the failure is reported
    ASSERT_TRUE(ended);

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

TEST_F(HostFixture, SocketFailureAtAnyStepEndsTheThreadWithTheFailureText) {
  struct Case {
    const char* step;
    bool socketOpen;
  } cases[] = {{"Startup", false}, {"Socket", false}, {"Protocol", true}, {"Bind", true},
               {"Query2", true},   {"Listen", true},  {"Register", true}, {"Accept", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    SharedFlags flags;
    flags.hostRunning = 1;
    RecordingStatusPanel status;
    EventLog log;
    FakeHostTransport transport{log};
    FakeHandsFree handsFree{log};
    transport.failAt = c.step;
    transport.onWait = [](int, int) { return 1; };
    std::vector<std::string> diagnostics;
    HostEnvironment env{flags, status, ticks, transport, handsFree, testing::FakeWorkerStarter(worker, flags, log),
                        [&](const std::string& line) { diagnostics.push_back(line); }};
    auto run = std::async(std::launch::async, [&] { RunRfcommHost(env); });
    bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) flags.hostRunning = 0;  // let the thread go so that the failure is reported
    ASSERT_TRUE(ended);

    EXPECT_EQ(status.Last(StatusControl::HostLine), SocketFailure);
    EXPECT_EQ(flags.hostRunning, 1) << "the thread ends by itself";
    Texts events = log.Events();
    EXPECT_EQ(events.back(), c.socketOpen ? "CloseListener" : c.step);
    EXPECT_EQ(log.Count("Delete") + log.Count("Cleanup") + log.Count("StopHeadset"), 0);
    if (std::string(c.step) == "Accept") {
      EXPECT_EQ(diagnostics.back(), "Socket bind, error 10050\n");
    }
  }
}

TEST_F(HostFixture, OnlyTheCarUnitFoundIsAcceptedAndOthersAreRefusedWithinTheSamePeriod) {
  transport.peers = {{0x001122334455ull, 7}};
  CloseAtCycle(2, [](int, int wait) { return wait == 3 || wait == 5 ? 1 : 0; });
  worker.raiseLinkLostAt = 1;
  RunToEnd();

  Texts texts = HostTexts();
  auto first = std::find(texts.begin(), texts.end(), WaitText(2, 9));
  ASSERT_NE(first, texts.end());
  EXPECT_EQ(Texts(first, first + 6),
            (Texts{WaitText(2, 9), WaitText(2, 8), "rfcomm ホスト:\t[0011:22334455]からの接続を拒否しました",
                   WaitText(2, 7), WaitText(2, 6), CarUnitConnected}));
  Texts events = log.Events();
  int refused = Position("Accept");
  EXPECT_EQ(events[refused + 1], "CloseConnection 101");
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
