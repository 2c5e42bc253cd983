#include "bluetooth/HeadsetService.h"

#include <gtest/gtest.h>

#include "base/testing/RecordingStatusPanel.h"
#include "bluetooth/testing/FakeServiceControl.h"
#include "diag/testing/RecordingSupportLog.h"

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

  bool Restart() { return RestartHeadsetService(control, status, ticks); }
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
    EXPECT_FALSE(RestartHeadsetService(restartControl, restartStatus, ticks));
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
  control.serviceExists = false;
  service.Restart();
  service.Stop();
  EXPECT_EQ(supportLog.Texts(), (Texts{"hands-free service restart: done", "hands-free service stop: done",
                                       "hands-free service restart: failed", "hands-free service stop: failed"}));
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
  EXPECT_FALSE(RestartHeadsetService(refused, refusedStatus, ticks));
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

}  // namespace
}  // namespace tavrel
