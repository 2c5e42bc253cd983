#include "bluetooth/HeadsetService.h"

#include <gtest/gtest.h>

#include "bluetooth/testing/FakeServiceControl.h"
#include "diag/testing/RecordingSupportLog.h"
#include "link/testing/RecordingStatusPanel.h"

namespace tavrel {
namespace {

using testing::EventLog;
using testing::FakeServiceControl;
using testing::RecordingStatusPanel;
using Texts = std::vector<std::string>;

const std::string Stopping = "ヘッドセットサービスを停止中...";
const std::string Restarting = "ヘッドセットサービスを再開中...";
const std::string RestartFailed = "ヘッドセットサービスの再起動に失敗しました";
const std::string StopFailed = "ヘッドセットサービスの停止に失敗しました";

struct HeadsetFixture : ::testing::Test {
  EventLog log;
  FakeServiceControl control{log};
  RecordingStatusPanel status;
  Ticks ticks{0};
  std::atomic<int> hostRunning{1};

  bool Restart() { return RestartHeadsetService(control, status, ticks, hostRunning); }
  bool Stop() { return StopHeadsetService(control, status, ticks, hostRunning); }
  Texts LinkTexts() { return status.Texts(StatusControl::LinkLine); }
  void ExpectAllClosed() {
    EXPECT_TRUE(control.open.empty());
    EXPECT_EQ(log.Count("Close of a handle that is not open"), 0);
  }
};

TEST_F(HeadsetFixture, RestartStopsARunningServiceThenStartsIt) {
  EXPECT_TRUE(Restart());
  EXPECT_EQ(LinkTexts(), (Texts{Stopping, Restarting, " "}));
  EXPECT_EQ(log.Events(), (Texts{"OpenManager", "OpenService BthHFSrv stop|query", "Stop",
                                 "OpenService BthHFSrv start|query", "Start"}));
  EXPECT_EQ(control.state, static_cast<std::uint32_t>(ServiceControl::State::Running));
  ExpectAllClosed();
}

TEST_F(HeadsetFixture, AlreadyStoppedServiceGetsNoStopRequest) {
  control.state = static_cast<std::uint32_t>(ServiceControl::State::Stopped);
  EXPECT_TRUE(Restart());
  EXPECT_EQ(LinkTexts(), (Texts{Stopping, Restarting, " "}));
  EXPECT_EQ(log.Count("Stop"), 0);
  ExpectAllClosed();

  EventLog stopLog;
  FakeServiceControl stopControl{stopLog};
  stopControl.state = static_cast<std::uint32_t>(ServiceControl::State::Stopped);
  RecordingStatusPanel stopStatus;
  EXPECT_TRUE(StopHeadsetService(stopControl, stopStatus, ticks, hostRunning));
  EXPECT_EQ(stopStatus.Texts(StatusControl::LinkLine), (Texts{Stopping, " "}));
  EXPECT_EQ(stopLog.Count("Stop"), 0);
  EXPECT_TRUE(stopControl.open.empty());
}

TEST_F(HeadsetFixture, StopOfARunningServiceWaitsUntilItIsStopped) {
  EXPECT_TRUE(Stop());
  EXPECT_EQ(LinkTexts(), (Texts{Stopping, " "}));
  EXPECT_EQ(control.state, static_cast<std::uint32_t>(ServiceControl::State::Stopped));
  EXPECT_EQ(log.Count("Start"), 0);
  ExpectAllClosed();
}

TEST_F(HeadsetFixture, FailuresShowTheOperationsFailureTextAndCloseWhatWasOpened) {
  struct Case {
    const char* name;
    std::function<void(FakeServiceControl&)> set;
  };
  const Case cases[] = {
      {"no service manager", [](FakeServiceControl& c) { c.managerOpens = false; }},
      {"no BthHFSrv", [](FakeServiceControl& c) { c.serviceExists = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog restartLog, stopLog;
    FakeServiceControl restartControl{restartLog}, stopControl{stopLog};
    c.set(restartControl);
    c.set(stopControl);
    RecordingStatusPanel restartStatus, stopStatus;
    EXPECT_FALSE(RestartHeadsetService(restartControl, restartStatus, ticks, hostRunning));
    EXPECT_FALSE(StopHeadsetService(stopControl, stopStatus, ticks, hostRunning));
    EXPECT_EQ(restartStatus.Texts(StatusControl::LinkLine), (Texts{Stopping, RestartFailed}));
    EXPECT_EQ(stopStatus.Texts(StatusControl::LinkLine), (Texts{Stopping, StopFailed}));
    EXPECT_TRUE(restartControl.open.empty());
    EXPECT_TRUE(stopControl.open.empty());
  }
}

TEST_F(HeadsetFixture, TheSupportLogGetsEachOperationWithItsResult) {
  testing::RecordingSupportLog supportLog;
  HeadsetService service(control, status, ticks, hostRunning, &supportLog);
  service.Restart();
  service.Stop();
  control.startAccepted = false;
  service.Restart();
  EXPECT_EQ(supportLog.Texts(), (Texts{"hands-free service: BthHFSrv is controlled", "hands-free service restart: done",
                                       "hands-free service stop: done", "hands-free service restart: failed"}));
}

TEST_F(HeadsetFixture, RestartDoesNotStartAServiceThatDoesNotStopInTime) {
  control.queriesToStop = -1;
  EXPECT_FALSE(Restart());
  EXPECT_EQ(LinkTexts(), (Texts{Stopping, RestartFailed}));
  EXPECT_EQ(log.Count("Start"), 0);
  EXPECT_EQ(control.queries, 1 + 90);  // the first look, then 90 polls
  ExpectAllClosed();
}

TEST_F(HeadsetFixture, RestartCountsAsDoneOnceTheStartIsAcceptedEvenIfNeverRunning) {
  control.queriesToRun = -1;
  EXPECT_TRUE(Restart());
  EXPECT_EQ(LinkTexts(), (Texts{Stopping, Restarting, " "}));
  ExpectAllClosed();

  EventLog refusedLog;
  FakeServiceControl refused{refusedLog};
  refused.startAccepted = false;
  RecordingStatusPanel refusedStatus;
  EXPECT_FALSE(RestartHeadsetService(refused, refusedStatus, ticks, hostRunning));
  EXPECT_EQ(refusedStatus.Texts(StatusControl::LinkLine), (Texts{Stopping, Restarting, RestartFailed}));
  EXPECT_TRUE(refused.open.empty());
}

TEST_F(HeadsetFixture, StopStuckInStopPendingTriesAgainWithANewRequest) {
  control.queriesToStop = -1;
  control.onStopRequest = [&](int request) {
    if (request == 3) control.queriesToStop = 1;
  };
  EXPECT_TRUE(Stop());
  EXPECT_EQ(control.stopRequests, 3);
  EXPECT_EQ(LinkTexts(), (Texts{Stopping, Stopping, Stopping, " "}));
  EXPECT_EQ(log.Count("OpenManager"), 3);  // every try opens and closes its own handles
  ExpectAllClosed();
}

TEST_F(HeadsetFixture, StopRetriesEndWhenTheProgramCloses) {
  control.queriesToStop = -1;
  control.onStopRequest = [&](int request) {
    if (request == 2) hostRunning = 0;
  };
  EXPECT_FALSE(Stop());
  EXPECT_EQ(control.stopRequests, 2);
  EXPECT_EQ(LinkTexts(), (Texts{Stopping, Stopping, StopFailed}));
  ExpectAllClosed();
}

// Windows 10 version 1803 and later have "BTAGService" in place of "BthHFSrv": it gets the same
// control with the same texts. With neither, nothing is controlled and nothing is shown.
TEST_F(HeadsetFixture, TheServiceThatExistsIsControlledAndNoneMeansNoFailure) {
  struct Case {
    const char* name;
    bool managerOpens;
    bool exists;
    std::string serviceName;
    std::optional<std::string_view> chosen;
  };
  const Case cases[] = {
      {"hands-free service", true, true, "BthHFSrv", HeadsetServiceName},
      {"audio gateway only", true, true, "BTAGService", AudioGatewayServiceName},
      {"neither", true, false, "BthHFSrv", std::string_view()},
      {"no service manager", false, true, "BthHFSrv", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog events;
    FakeServiceControl services{events};
    services.managerOpens = c.managerOpens;
    services.serviceExists = c.exists;
    services.name = c.serviceName;
    EXPECT_EQ(ChooseHeadsetService(services), c.chosen);
    EXPECT_TRUE(services.open.empty());
  }

  // The successor, through the host's control: both operations, the usual texts, one log line.
  control.name = "BTAGService";
  testing::RecordingSupportLog supportLog;
  HeadsetService gateway(control, status, ticks, hostRunning, &supportLog);
  gateway.Restart();
  gateway.Stop();
  gateway.Restart();
  EXPECT_EQ(LinkTexts(), (Texts{Stopping, Restarting, " ", Stopping, " ", Stopping, Restarting, " "}));
  EXPECT_EQ(log.Count("OpenService BTAGService stop|query"), 3);
  EXPECT_EQ(log.Count("OpenService BthHFSrv stop|query"), 0);
  EXPECT_EQ(supportLog.Texts(),
            (Texts{"hands-free service: BTAGService is controlled", "hands-free service restart: done",
                   "hands-free service stop: done", "hands-free service restart: done"}));
  ExpectAllClosed();

  // Neither: no text at all, one log line, and no more looking.
  EventLog noneEvents;
  FakeServiceControl none{noneEvents};
  none.serviceExists = false;
  RecordingStatusPanel noneStatus;
  testing::RecordingSupportLog noneLog;
  HeadsetService nothing(none, noneStatus, ticks, hostRunning, &noneLog);
  nothing.Restart();
  nothing.Stop();
  nothing.Restart();
  EXPECT_TRUE(noneStatus.Texts(StatusControl::LinkLine).empty());
  EXPECT_EQ(noneLog.Texts(),
            (Texts{"hands-free service: neither BthHFSrv nor BTAGService exists; none is controlled"}));
  EXPECT_EQ(noneEvents.Count("OpenManager"), 1);
  EXPECT_TRUE(none.open.empty());
}

// Closing the program during a wait on the service ends the wait at the next tick: the host
// thread is never ended by force in the middle of a service call.
TEST_F(HeadsetFixture, EveryWaitOnTheServiceEndsWhenTheProgramCloses) {
  control.queriesToStop = -1;
  control.onStopRequest = [&](int) { hostRunning = 0; };
  EXPECT_FALSE(Restart());
  EXPECT_EQ(control.queries, 2);  // the first look and one poll, not 90
  EXPECT_EQ(log.Count("Start"), 0);
  ExpectAllClosed();

  EventLog stopEvents;
  FakeServiceControl stopControl{stopEvents};
  stopControl.queriesToStop = -1;
  hostRunning = 1;
  stopControl.onStopRequest = [&](int) { hostRunning = 0; };
  RecordingStatusPanel stopStatus;
  EXPECT_FALSE(StopHeadsetService(stopControl, stopStatus, ticks, hostRunning));
  EXPECT_EQ(stopControl.queries, 2);
  EXPECT_EQ(stopControl.stopRequests, 1);

  // A start that never reports running: the restart still counts, and does not wait it out.
  EventLog startEvents;
  FakeServiceControl startControl{startEvents};
  startControl.state = static_cast<std::uint32_t>(ServiceControl::State::Stopped);
  startControl.queriesToRun = -1;
  hostRunning = 0;
  RecordingStatusPanel startStatus;
  EXPECT_TRUE(RestartHeadsetService(startControl, startStatus, ticks, hostRunning));
  EXPECT_EQ(startControl.queries, 2);
}

}  // namespace
}  // namespace tavrel
