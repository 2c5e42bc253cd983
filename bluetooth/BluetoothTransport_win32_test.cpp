// The Windows Bluetooth transport on a machine without the car unit (Wine has no Bluetooth
// stack at all): the search finds nothing, and the host ends on the socket failure text, or,
// where a radio exists, gets as far as registering its service record.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "bluetooth/RfcommHost.h"
#include "bluetooth/testing/FakeWorkers.h"
#include "link/testing/RecordingStatusPanel.h"

namespace tavrel {
namespace {

// The real transport, except that the car unit counts as found.
class FoundCarUnit : public HostTransport {
 public:
  explicit FoundCarUnit(HostTransport& real) : real_(real) {}
  bool FindCarUnit(CarUnit& carUnit) override {
    carUnit = CarUnit{"SPH-DA0123", 1};
    return true;
  }
  bool Startup() override { return real_.Startup(); }
  bool OpenSocket() override { return real_.OpenSocket(); }
  bool CheckProtocol() override { return real_.CheckProtocol(); }
  bool Bind() override { return real_.Bind(); }
  bool QueryLocalAddress(HostAddress& local) override { return real_.QueryLocalAddress(local); }
  bool Listen(int backlog) override { return real_.Listen(backlog); }
  bool RegisterService() override { return real_.RegisterService(); }
  int WaitReadable(int timeoutMs) override { return real_.WaitReadable(timeoutMs); }
  SocketHandle Accept(HostAddress& peer) override { return real_.Accept(peer); }
  int LastError() override { return real_.LastError(); }
  void CloseConnection(SocketHandle connection) override { real_.CloseConnection(connection); }
  void DeleteService() override { real_.DeleteService(); }
  void CloseListener() override { real_.CloseListener(); }
  void Cleanup() override { real_.Cleanup(); }

 private:
  HostTransport& real_;
};

TEST(BluetoothTransport, WithoutABluetoothStackTheHostEndsOnTheSocketFailureText) {
  auto real = CreateBluetoothTransport();
  CarUnit carUnit;
  if (real->FindCarUnit(carUnit)) GTEST_SKIP() << "a car unit is paired with this machine";

  FoundCarUnit transport(*real);
  SharedFlags flags;
  flags.hostRunning = 1;
  testing::RecordingStatusPanel status;
  Ticks ticks{5};
  testing::EventLog log;
  testing::FakeHandsFree handsFree(log);
  testing::WorkerScript worker;
  HostEnvironment env{flags, status, ticks, transport, handsFree, testing::FakeWorkerStarter(worker, flags, log), {}};
  auto host = std::async(std::launch::async, [&] { RunRfcommHost(env); });
  bool ended = host.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  std::string last = status.Last(StatusControl::HostLine);
  flags.hostRunning = 0;
  host.wait();
  if (ended) {
    EXPECT_EQ(last, "rfcomm ホスト:\tBluetooth socketを利用できません");
  } else {
    EXPECT_EQ(status.Texts(StatusControl::HostLine)[1], "rfcomm ホスト:\t車載器からの接続待ち...");
  }
}

}  // namespace
}  // namespace tavrel
