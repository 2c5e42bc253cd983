// The Windows Bluetooth transport on a machine without the car unit (Wine has no Bluetooth
// stack at all): the search finds nothing, and the host shows the socket failure text and
// tries again after a rest, or, where a radio exists, gets as far as registering its service
// record.
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/WaitUntil.h"
#include "bluetooth/RfcommHost.h"
#include "bluetooth/testing/FakeWorkers.h"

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
  bool FindCarUnitAt(std::uint64_t address, CarUnit& carUnit) override { return real_.FindCarUnitAt(address, carUnit); }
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

TEST(BluetoothTransport, WithoutABluetoothStackTheHostShowsTheSocketFailureAndTriesAgain) {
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
  const std::string preparing = "rfcomm ホスト:\tホストの準備中...";
  const std::string registered = "rfcomm ホスト:\t車載器からの接続待ち...";
  auto host = std::async(std::launch::async, [&] { RunRfcommHost(env); });
  // Either the socket layer fails and the host prepares again after its rest, or a radio
  // exists and the service gets registered.
  auto settled = [&] {
    std::vector<std::string> texts = status.Texts(StatusControl::HostLine);
    return std::count(texts.begin(), texts.end(), preparing) >= 3 ||
           std::count(texts.begin(), texts.end(), registered) >= 1;
  };
  testing::WaitUntil(settled, 20000);
  flags.hostRunning = 0;
  ASSERT_EQ(host.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the host must end when closed";

  std::vector<std::string> texts = status.Texts(StatusControl::HostLine);
  ASSERT_GE(texts.size(), 2u);
  if (texts[1] != registered) {
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
              (std::vector<std::string>{preparing, "rfcomm ホスト:\tBluetooth socketを利用できません", preparing,
                                        "rfcomm ホスト:\tBluetooth socketを利用できません", preparing}));
  }
}

}  // namespace
}  // namespace tavrel
