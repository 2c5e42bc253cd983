// The real host over the development transport, with the real connection worker and the
// platform's service manager (none natively; under Wine it has no hands-free service).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "bluetooth/LoopbackTransport.h"
#include "bluetooth/RfcommHost.h"
#include "link/testing/RecordingCommandSink.h"
#include "link/testing/RecordingStatusPanel.h"
#include "tools/carunit-sim/Simulator.h"

namespace tavrel {
namespace {

using testing::RecordingStatusPanel;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

template <class Condition>
bool WaitUntil(Condition condition, int boundMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Reads exactly `count` bytes, waiting at most boundMs in all.
Bytes ReadExactly(SocketHandle s, std::size_t count, int boundMs = 10000) {
  Bytes bytes;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
    if (WaitReadable(s, 50) != 1) continue;
    std::uint8_t buffer[64];
    int n = RecvOnce(s, buffer, static_cast<int>(std::min<std::size_t>(sizeof buffer, count - bytes.size())));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

void Send(SocketHandle s, const Bytes& bytes) {
  ASSERT_EQ(SendOnce(s, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
}

int Count(const Texts& texts, const std::string& text) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// The simulated car unit on the host's port: it connects, completes the handshake, has its
// keep-alive answered, and leaves.
struct SimulatedCarUnit : sim::LineSink {
  void Line(const std::string& line) override { lines.push_back(line); }
  int Run(std::uint16_t port) {
    sim::SimOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    options.plan = {{sim::PlanItem::Scenario, "keep-alive"}};
    return sim::RunSimulator(options, *this);
  }
  bool Saw(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::vector<std::string> lines;
};

// The real host on the loopback transport with the real connection worker, started on a
// thread of its own; TearDown stops it, also after a failed check.
class LoopbackHost : public ::testing::Test {
 protected:
  explicit LoopbackHost(std::uint16_t port = 0) : transport(port) {}
  void SetUp() override {
    StartHost();
    ASSERT_TRUE(WaitUntil([&] { return transport.ListeningPort() != 0 && Count(HostTexts(), firstPass) == 1; }, 20000));
  }
  void StartHost() {
    ASSERT_TRUE(SocketStartup());
    flags.hostRunning = 1;
    host = std::async(std::launch::async, [this] { RunRfcommHost(env); });
  }
  void TearDown() override {
    flags.hostRunning = 0;
    if (host.valid()) {
      EXPECT_EQ(host.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    SocketCleanup();
  }
  Texts HostTexts() { return status.Texts(StatusControl::HostLine); }

  const std::string firstPass = "rfcomm ホスト:\t接続待ち...1回目(あと -1 秒待機)";
  SharedFlags flags;
  RecordingStatusPanel status;
  Ticks ticks{20};
  LoopbackTransport transport;
  std::unique_ptr<ServiceControl> serviceControl = CreateServiceControl();
  HeadsetService handsFree{*serviceControl, status, ticks, flags.hostRunning};
  testing::RecordingCommandSink sink;
  FrameAssembler assembler;
  LinkContext link{flags, status, ticks, sink, assembler};
  HostEnvironment env{flags, status, ticks, transport, handsFree, ConnectionWorkerStarter(link), {}};
  std::future<void> host;
};

TEST_F(LoopbackHost, AcceptsTheCarUnitRunsTheHandshakeAndWaitsAgainAfterItLeaves) {
  SocketHandle carUnit = ConnectTcp("127.0.0.1", transport.ListeningPort());
  ASSERT_NE(carUnit, InvalidSocket);

  EXPECT_EQ(ReadExactly(carUnit, 7), (Bytes{0x9F, 0x02, 0x00, 0x00, 0x00, 0x9F, 0x03}));
  Send(carUnit, {0x9F, 0x02, 0x01, 0x00, 0x01, 0x9F, 0x03});
  EXPECT_EQ(ReadExactly(carUnit, 8), (Bytes{0x9F, 0x02, 0x00, 0x01, 0x01, 0x00, 0x9F, 0x03}));
  Send(carUnit, {0x9F, 0x02, 0x61, 0x00, 0x61, 0x9F, 0x03});
  EXPECT_EQ(ReadExactly(carUnit, 7), (Bytes{0x9F, 0x02, 0x06, 0x01, 0x07, 0x9F, 0x03}));
  Send(carUnit, {0x9F, 0x02, 0x61, 0x00, 0x61, 0x9F, 0x03});
  EXPECT_EQ(ReadExactly(carUnit, 16), (Bytes{0x9F, 0x02, 0x63, 0x20, 0x03, 0x00, 0x40, 0x9F, 0x03,  //
                                             0x9F, 0x02, 0x06, 0x00, 0x06, 0x9F, 0x03}));
  EXPECT_TRUE(WaitUntil([&] { return status.Last(StatusControl::LinkLine) == "\t\t<リンク完了>"; }, 10000));
  EXPECT_EQ(flags.linkActive, 1);

  // The car unit leaves: the worker gives the link up, and the host offers it anew.
  CloseSocket(carUnit);
  EXPECT_TRUE(WaitUntil([&] { return Count(HostTexts(), firstPass) == 2; }, 30000));
  EXPECT_EQ(flags.linkActive, 0);
  EXPECT_EQ(flags.linkLost, 0);

  flags.hostRunning = 0;
  ASSERT_EQ(host.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  host.get();

  Texts texts = HostTexts();
  auto connected = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.starts_with("rfcomm ホスト:\t[0000:7f000001:ch.") && t.ends_with("]から接続されました");
  });
  EXPECT_NE(connected, texts.end());
  EXPECT_EQ(Count(texts, "rfcomm ホスト:\tホストの準備中..."), 2);
  EXPECT_EQ(status.Texts(StatusControl::CarUnitLine), (Texts{"車載器:\t\t[127.0.0.1:0]", "車載器:\t\t[127.0.0.1:0]"}));

  Texts linkTexts = status.Texts(StatusControl::LinkLine);
  if (ChooseHeadsetService(*serviceControl) == std::string_view()) {
    // A service manager without either service (Wine): nothing is controlled or shown.
    ASSERT_FALSE(linkTexts.empty());
    EXPECT_EQ(linkTexts.front(), "接続ウエイト (あと 2 秒待機)");
    EXPECT_EQ(Count(linkTexts, "ヘッドセットサービスの停止に失敗しました"), 0);
    EXPECT_EQ(Count(linkTexts, "ヘッドセットサービスの再起動に失敗しました"), 0);
    return;
  }
  // No service manager to ask (the native build): both operations report failure, and the
  // link goes on.
  auto stopFailed = std::find(linkTexts.begin(), linkTexts.end(), "ヘッドセットサービスの停止に失敗しました");
  ASSERT_NE(stopFailed, linkTexts.end());
  EXPECT_EQ(*(stopFailed - 1), "ヘッドセットサービスを停止中...");
  EXPECT_EQ(*(stopFailed + 1), "接続ウエイト (あと 2 秒待機)");
  EXPECT_GE(Count(linkTexts, "ヘッドセットサービスの再起動に失敗しました"), 2);
}

// The same with the car unit simulator in place of the literal bytes: it connects, completes
// the handshake, has its keep-alive answered, and leaves; the host offers the link anew.
TEST_F(LoopbackHost, TheSimulatedCarUnitLinksAndTheHostWaitsAgainAfterItLeaves) {
  SimulatedCarUnit carUnit;
  EXPECT_EQ(carUnit.Run(transport.ListeningPort()), sim::ExitOk);
  EXPECT_TRUE(carUnit.Saw("recv Step3Frame 9F 02 06 00 06 9F 03"));
  EXPECT_EQ(Count(status.Texts(StatusControl::LinkLine), "\t\t<リンク完了>"), 1);

  EXPECT_TRUE(WaitUntil([&] { return Count(HostTexts(), firstPass) == 2; }, 30000));
  EXPECT_EQ(flags.linkActive, 0);
}

// Another program holds the port when the host starts (an earlier copy still closing, say).
struct TakenPort {
  TakenPort() {
    started = SocketStartup();
    holder = ListenLoopback(0);
    port = holder == InvalidSocket ? 0 : LocalPort(holder);
  }
  ~TakenPort() {
    Free();
    if (started) SocketCleanup();
  }
  void Free() {
    if (holder != InvalidSocket) CloseSocket(holder);
    holder = InvalidSocket;
  }
  bool started = false;
  SocketHandle holder = InvalidSocket;
  std::uint16_t port = 0;
};

class LoopbackHostOnATakenPort : protected TakenPort, public LoopbackHost {
 protected:
  LoopbackHostOnATakenPort() : LoopbackHost(TakenPort::port) {}
  void SetUp() override {
    ASSERT_NE(holder, InvalidSocket);
    StartHost();
  }
};

TEST_F(LoopbackHostOnATakenPort, ShowsTheFailureWhileThePortIsTakenAndServesOnceItIsFree) {
  const std::string failure = "rfcomm ホスト:\tBluetooth socketを利用できません";
  // Tried, rested, tried again: the failure is never final.
  ASSERT_TRUE(WaitUntil([&] { return Count(HostTexts(), failure) >= 2; }, 20000));
  EXPECT_EQ(transport.ListeningPort(), 0);
  EXPECT_EQ(Count(HostTexts(), "rfcomm ホスト:\t車載器からの接続待ち..."), 0);

  Free();
  ASSERT_TRUE(WaitUntil(
      [&] { return transport.ListeningPort() == TakenPort::port && Count(HostTexts(), firstPass) == 1; }, 20000));
  SimulatedCarUnit carUnit;
  EXPECT_EQ(carUnit.Run(TakenPort::port), sim::ExitOk);
  EXPECT_EQ(Count(status.Texts(StatusControl::LinkLine), "\t\t<リンク完了>"), 1);
  EXPECT_TRUE(WaitUntil([&] { return Count(HostTexts(), firstPass) == 2; }, 30000));
}

}  // namespace
}  // namespace tavrel
