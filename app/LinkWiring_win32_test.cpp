// The link side as the program wires it, with stand-ins only where it meets Windows: the
// transport is made with the bt_authenticate setting, and the host holds the PC awake from a
// link's start to its end.
#include "app/LinkWiring_win32.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/EventLog.h"
#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/WaitUntil.h"
#include "bluetooth/testing/FakeHostTransport.h"
#include "bluetooth/testing/FakeWorkers.h"
#include "diag/testing/RecordingSupportLog.h"

namespace tavrel {
namespace {

// Accepts a real connection whose far end is closed at once, so that the worker's link ends
// by itself as soon as it speaks.
class DeadEndTransport : public testing::FakeHostTransport {
 public:
  using FakeHostTransport::FakeHostTransport;
  SocketHandle Accept(HostAddress& peer) override {
    FakeHostTransport::Accept(peer);
    SocketHandle ours = InvalidSocket, theirs = InvalidSocket;
    if (!ConnectedPair(ours, theirs)) return InvalidSocket;
    ResetSocket(theirs);
    return ours;
  }
  void CloseConnection(SocketHandle connection) override {
    CloseSocket(connection);
    FakeHostTransport::CloseConnection(101);
  }
};

struct Wiring {
  SharedFlags flags;
  Ticks ticks{5};
  testing::RecordingStatusPanel status;
  testing::EventLog log;
  testing::FakeHostTransport* transport = nullptr;
  std::vector<std::string> made;  // the transports asked for
  LinkFactories factories;

  Wiring() {
    factories.bluetoothTransport = [this](bool authenticate) {
      made.push_back(authenticate ? "bluetooth, authenticated" : "bluetooth, not authenticated");
      return Fake();
    };
    factories.loopbackTransport = [this](std::uint16_t port) {
      made.push_back("loopback " + std::to_string(port));
      return Fake();
    };
    factories.keepAwake = [this] { return std::make_unique<testing::FakeKeepAwake>(log); };
  }
  std::unique_ptr<HostTransport> Fake() {
    auto fake = std::make_unique<DeadEndTransport>(log);
    transport = fake.get();
    return fake;
  }
};

TEST(LinkWiring, TheTransportIsMadeWithTheAuthenticationSetting) {
  struct Case {
    std::uint16_t port;
    bool authenticate;
    std::string made;
    std::string logged;  // what it was made with, for whoever helps
  } cases[] = {
      {0, true, "bluetooth, authenticated", "host: transport Bluetooth, authentication on"},
      {0, false, "bluetooth, not authenticated", "host: transport Bluetooth, authentication off"},
      {5000, true, "loopback 5000", "host: transport loopback TCP port 5000"},
  };
  for (const Case& c : cases) {
    Wiring w;
    testing::RecordingSupportLog supportLog;
    LinkWiring link(w.flags, w.ticks, w.status, nullptr, c.port, c.authenticate, &supportLog, w.factories);
    EXPECT_EQ(w.made, std::vector<std::string>{c.made});
    EXPECT_EQ(supportLog.Texts(), std::vector<std::string>{c.logged});
  }
}

// One link through the real host and connection worker: the car unit is accepted at the
// first wait, and its connection is lost as soon as the worker speaks.
TEST(LinkWiring, TheHostHoldsThePcAwakeFromALinksStartToItsEnd) {
  ASSERT_TRUE(SocketStartup());
  struct Cleanup {
    ~Cleanup() { SocketCleanup(); }
  } cleanup;
  Wiring w;
  LinkWiring link(w.flags, w.ticks, w.status, nullptr, 0, true, nullptr, w.factories);
  ASSERT_NE(w.transport, nullptr);
  w.transport->onWait = [&](int cycle, int wait) {
    if (cycle >= 2) w.flags.hostRunning = 0;
    return cycle == 1 && wait == 1 ? 1 : 0;
  };
  w.flags.hostRunning = 1;
  std::unique_ptr<WorkerThread> host = link.StartHostThread();
  ASSERT_TRUE(host);
  const bool ended = host->WaitFor(20000);
  w.flags.hostRunning = 0;
  ASSERT_TRUE(ended || host->WaitFor(5000))
      << "the host thread did not end; " << ::testing::PrintToString(w.log.Events())
      << ::testing::PrintToString(w.status.Texts(StatusControl::LinkLine));

  const int hold = w.log.Find("HoldAwake");
  const int closed = w.log.Find("CloseConnection 101");
  const int release = w.log.Find("ReleaseAwake");
  ASSERT_GE(hold, 0) << "no keep-awake held for the link";
  EXPECT_GT(closed, hold);
  EXPECT_GT(release, closed) << "the PC must be allowed to sleep once the link is over";
  EXPECT_EQ(w.log.Count("HoldAwake"), 1);
  EXPECT_EQ(w.log.Count("ReleaseAwake"), 1);
}

// The check inside the running copy asks the writers which of their ports are missing instead
// of opening them: a named port that is not there is one, no port at all is none.
TEST(LinkWiring, TheWritersMissingPortsAreHandedToTheCheck) {
  Wiring w;
  LinkWiring link(w.flags, w.ticks, w.status, nullptr, 5000, true, nullptr, w.factories);
  EXPECT_TRUE(link.MissingNmeaPorts().empty()) << "no writer yet";
  NmeaSettings settings;
  settings.nmeaSendComm1 = "COM200";  // no such port
  link.InitNmeaOutput(settings);
  EXPECT_TRUE(testing::WaitUntil([&] { return link.MissingNmeaPorts() == std::vector<std::string>{"COM200"}; }))
      << ::testing::PrintToString(link.MissingNmeaPorts());
  link.CloseNmeaPorts();
}

}  // namespace
}  // namespace tavrel
