#include "link/ConnectionWorker.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/WaitUntil.h"
#include "link/LinkFrames.h"
#include "link/testing/LinkPeer.h"
#include "link/testing/RecordingCommandSink.h"

namespace tavrel {
namespace {

using testing::Bytes;
using testing::PlainFrame;
using Kind = testing::RecordingCommandSink::Kind;

const std::string Countdown2 = "接続ウエイト (あと 2 秒待機)";
const std::string Countdown1 = "接続ウエイト (あと 1 秒待機)";
const std::string Rate0 = "\t\t<リンク率 0%>";
const std::string Rate25 = "\t\t<リンク率 25%>";
const std::string Rate50 = "\t\t<リンク率 50%>";
const std::string Rate75 = "\t\t<リンク率 75%>";
const std::string Complete = "\t\t<リンク完了>";

const Bytes Step1Reply = PlainFrame({0x01, 0x80, 0x05});  // checksum 0x84
const Bytes Step21Reply = PlainFrame({0x07, 0x00});
const Bytes Step22Reply = PlainFrame({0x61, 0x00});

template <std::size_t N>
Bytes Frame(const std::uint8_t (&frame)[N]) {
  return Bytes(frame, frame + N);
}

// Runs a hook on the worker's thread right after a chosen status text is written.
class HookedStatusPanel : public testing::RecordingStatusPanel {
 public:
  void SetText(StatusControl control, std::string_view text) override {
    RecordingStatusPanel::SetText(control, text);
    if (hook && text == hookText) hook();
  }
  std::string hookText;
  std::function<void()> hook;
};

// The worker on one end of a connected loopback pair; the test plays the car unit on the
// other. A tick of 50 ms keeps every wait short while leaving the test's replies (due within
// ten ticks) ample time on a loaded machine and under Wine.
class ConnectionWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SocketStartup());
    ASSERT_TRUE(ConnectedPair(workerSide, peer));
    flags.hostRunning = 1;
    flags.linkActive = 1;
  }
  void TearDown() override {
    flags.linkActive = 0;
    flags.hostRunning = 0;
    if (worker.joinable()) worker.join();  // the cleared flags end it within a tick
    if (workerSide != InvalidSocket) CloseSocket(workerSide);
    if (peer != InvalidSocket) CloseSocket(peer);
    SocketCleanup();
  }

  void Start() {
    worker = std::thread([this] {
      exitCode = ConnectionWorker(workerSide, context);
      ended = true;
    });
  }
  // True once the worker has ended, waiting at most 10 s.
  bool Ended() {
    if (!testing::WaitUntil([this] { return ended.load(); })) return false;
    worker.join();
    return true;
  }
  bool WaitForCalls(std::size_t n) {
    return testing::WaitUntil([&] { return sink.Count() >= n; });
  }

  // The worker writes the completed text only after its step-3 sends have returned.
  bool WaitForText(const std::string& text) {
    return testing::WaitUntil([&] { return LinkText() == text; });
  }

  Bytes Read(std::size_t n) { return testing::ReadExactly(peer, static_cast<int>(n)); }
  void Send(const Bytes& bytes) { ASSERT_TRUE(testing::SendAll(peer, bytes)); }
  std::vector<std::string> LinkTexts() { return status.Texts(StatusControl::LinkLine); }
  std::string LinkText() { return status.Last(StatusControl::LinkLine); }
  bool Silent() { return testing::NothingArrives(peer, 3 * ticks.ms); }

  // Plays the car unit through the whole handshake.
  void Handshake() {
    ASSERT_EQ(Frame(Step1Frame), Read(sizeof Step1Frame));
    Send(Step1Reply);
    ASSERT_EQ(Frame(Step21Frame), Read(sizeof Step21Frame));
    Send(Step21Reply);
    ASSERT_EQ(Frame(Step22Frame), Read(sizeof Step22Frame));
    Send(Step22Reply);
    ASSERT_EQ(Frame(KeepAliveReplyFrame), Read(sizeof KeepAliveReplyFrame));
    ASSERT_EQ(Frame(Step3Frame), Read(sizeof Step3Frame));
    ASSERT_TRUE(WaitForText(Complete));
  }
  // Plays the handshake up to the point where `step` awaits its reply (4: the receive loop).
  void RunUpTo(int step) {
    ASSERT_EQ(Frame(Step1Frame), Read(sizeof Step1Frame));
    if (step == 1) return;
    Send(Step1Reply);
    ASSERT_EQ(Frame(Step21Frame), Read(sizeof Step21Frame));
    if (step == 21) return;
    Send(Step21Reply);
    ASSERT_EQ(Frame(Step22Frame), Read(sizeof Step22Frame));
    if (step == 22) return;
    Send(Step22Reply);
    ASSERT_EQ(Frame(KeepAliveReplyFrame), Read(sizeof KeepAliveReplyFrame));
    ASSERT_EQ(Frame(Step3Frame), Read(sizeof Step3Frame));
    ASSERT_TRUE(WaitForText(Complete));
  }

  SharedFlags flags;
  HookedStatusPanel status;
  Ticks ticks{50};
  testing::RecordingCommandSink sink;
  FrameAssembler assembler;
  LinkContext context{flags, status, ticks, sink, assembler};
  SocketHandle workerSide = InvalidSocket, peer = InvalidSocket;
  std::thread worker;
  std::atomic<bool> ended{false};
  unsigned exitCode = 99;
};

TEST_F(ConnectionWorkerTest, HandshakeShowsEveryRateThenServesTheReceiveLoop) {
  sink.onButton = [](const std::uint8_t*, int, FrameSender& link) {
    link.SendFrame(LongPressFrame, sizeof LongPressFrame);
  };
  Start();
  Handshake();
  EXPECT_EQ((std::vector<std::string>{Countdown2, Countdown1, Rate0, Rate25, Rate50, Rate75, Complete}), LinkTexts());

  // Keep-alive answered by dispatch itself.
  Send(testing::WireFrame({0x61, 0x00}));
  EXPECT_EQ(Frame(KeepAliveReplyFrame), Read(sizeof KeepAliveReplyFrame));
  // A touch with escaped bytes split over two sends, then a button that answers on the link.
  const Bytes touch = testing::WireFrame({0x43, 0x9F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  Send(Bytes(touch.begin(), touch.begin() + 4));
  Send(Bytes(touch.begin() + 4, touch.end()));
  Send(testing::WireFrame({0x41, 0x02, 0x02, 0x02}));
  EXPECT_EQ(Frame(LongPressFrame), Read(sizeof LongPressFrame));
  ASSERT_TRUE(WaitForCalls(4));
  EXPECT_EQ((std::vector<Kind>{Kind::Touch, Kind::RefreshDetailText, Kind::Button, Kind::RefreshDetailText}),
            sink.Kinds());
  EXPECT_EQ((Bytes{0x43, 0x9F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}), sink.Calls()[0].body);
  // The keep-alive's chunk at least, and the command's: each arrival told before dispatch.
  EXPECT_GE(sink.chunks.load(), 2);

  flags.linkActive = 0;
  ASSERT_TRUE(Ended());
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(0, flags.linkLost);
  EXPECT_EQ(Complete, LinkText());
}

struct RejectCase {
  std::string name;
  int step;        // the step whose reply is spoilt
  Bytes badReply;  // sent as one chunk
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class RejectedReplyTest : public ConnectionWorkerTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedReplyTest, SendsTheStepsFrameAgainAndGoesOnAfterAGoodReply) {
  const RejectCase& c = GetParam();
  Start();
  RunUpTo(c.step);
  const std::string shown = LinkText();
  const Bytes frame = c.step == 1 ? Frame(Step1Frame) : c.step == 21 ? Frame(Step21Frame) : Frame(Step22Frame);
  const Bytes good = c.step == 1 ? Step1Reply : c.step == 21 ? Step21Reply : Step22Reply;

  Send(c.badReply);
  EXPECT_EQ(frame, Read(frame.size()));
  EXPECT_EQ(shown, LinkText());
  Send(c.badReply);  // no limit on the repeats
  EXPECT_EQ(frame, Read(frame.size()));
  Send(good);
  const Bytes next = c.step == 1 ? Frame(Step21Frame) : c.step == 21 ? Frame(Step22Frame) : Frame(KeepAliveReplyFrame);
  EXPECT_EQ(next, Read(next.size()));
  EXPECT_EQ(0, flags.linkLost);
}

INSTANTIATE_TEST_SUITE_P(Handshake, RejectedReplyTest,
                         ::testing::Values(RejectCase{"Step1Command61", 1, PlainFrame({0x61, 0x00})},
                                           RejectCase{"Step1FourBytes", 1, {0x9F, 0x02, 0x9F, 0x03}},
                                           RejectCase{"Step1ChecksumTopBit", 1, PlainFrame({0x01, 0x00}, 0x80)},
                                           RejectCase{
                                               "Step1NoEndMarker", 1, {0x9F, 0x02, 0x01, 0x00, 0x01, 0x9F, 0x04}},
                                           RejectCase{"Step21Command01", 21, PlainFrame({0x01, 0x00})},
                                           RejectCase{"Step22ChecksumLowBit", 22, PlainFrame({0x07, 0x00}, 0x01)},
                                           RejectCase{"Step22Command63", 22, PlainFrame({0x63, 0x00})}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ConnectionWorkerTest, ReplySplitOverTwoChunksIsRejectedTwice) {
  const Bytes reply = PlainFrame({0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  ASSERT_EQ(12u, reply.size());
  Start();
  RunUpTo(1);
  Send(Bytes(reply.begin(), reply.begin() + 6));  // no end marker
  EXPECT_EQ(Frame(Step1Frame), Read(sizeof Step1Frame));
  Send(Bytes(reply.begin() + 6, reply.end()));  // no start marker
  EXPECT_EQ(Frame(Step1Frame), Read(sizeof Step1Frame));
  EXPECT_EQ(Rate0, LinkText());
  Send(reply);
  EXPECT_EQ(Frame(Step21Frame), Read(sizeof Step21Frame));
  EXPECT_EQ(Rate25, LinkText());
}

TEST_F(ConnectionWorkerTest, SilenceInStepOneRaisesLinkLost) {
  Start();
  RunUpTo(1);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(1, flags.linkLost);
  EXPECT_EQ(Rate0, LinkText());
  EXPECT_TRUE(Silent());  // Step1Frame was sent only once
  EXPECT_EQ(1, sink.linkEnds) << "whatever the link left pressed is let go";
}

class SilenceAfterStepOneTest : public ConnectionWorkerTest, public ::testing::WithParamInterface<int> {};

TEST_P(SilenceAfterStepOneTest, StartsTheHandshakeAgainKeepingTheLinkLine) {
  const int step = GetParam();
  Start();
  RunUpTo(step);
  const std::string shown = LinkText();
  EXPECT_EQ(step == 21 ? Rate25 : step == 22 ? Rate50 : Complete, shown);
  // The car unit says nothing: after ten empty waits the worker is back at step 1.
  EXPECT_EQ(Frame(Step1Frame), Read(sizeof Step1Frame));
  EXPECT_EQ(shown, LinkText());
  EXPECT_EQ(0, flags.linkLost);
  Send(Step1Reply);
  EXPECT_EQ(Frame(Step21Frame), Read(sizeof Step21Frame));
  EXPECT_EQ(Rate25, LinkText());
}

INSTANTIATE_TEST_SUITE_P(Steps, SilenceAfterStepOneTest, ::testing::Values(21, 22, 4),
                         [](const auto& info) { return "Step" + std::to_string(info.param); });

TEST_F(ConnectionWorkerTest, PeerThatStopsSendingInTheReceiveLoopSendsStepOneAgain) {
  Start();
  Handshake();
  ShutdownSend(peer);  // the worker now reads 0 bytes at once, each time
  EXPECT_EQ(Frame(Step1Frame), Read(sizeof Step1Frame));
  EXPECT_EQ(Complete, LinkText());
  ASSERT_TRUE(Ended());  // and step 1 gets no answer either
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(1, flags.linkLost);
}

TEST_F(ConnectionWorkerTest, PeerClosingTheConnectionEndsTheLinkAsLost) {
  Start();
  Handshake();
  CloseSocket(peer);
  peer = InvalidSocket;
  ASSERT_TRUE(Ended());
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(1, flags.linkLost);
  EXPECT_EQ(1, sink.linkEnds);
}

TEST_F(ConnectionWorkerTest, LinkActiveClearedDuringTheStartingWaitSendsNothing) {
  status.hookText = Countdown2;
  status.hook = [this] { flags.linkActive = 0; };
  Start();
  ASSERT_TRUE(Ended());
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(0, flags.linkLost);
  EXPECT_EQ((std::vector<std::string>{Countdown2, Countdown1, Rate0}), LinkTexts());
  EXPECT_TRUE(Silent());
}

struct StopCase {
  std::string name;
  int step;
  bool hostStops;  // hostRunning cleared instead of linkActive
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopDuringAWaitTest : public ConnectionWorkerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopDuringAWaitTest, EndsWithinTheWaitWithoutRaisingLinkLost) {
  const StopCase& c = GetParam();
  Start();
  RunUpTo(c.step);
  const std::string shown = LinkText();
  (c.hostStops ? flags.hostRunning : flags.linkActive) = 0;
  ASSERT_TRUE(Ended());
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ(0, flags.linkLost);  // a time-out would have raised it (step 1) or resent Step1Frame
  EXPECT_TRUE(Silent());
  EXPECT_EQ(shown, LinkText());
  EXPECT_EQ(1, sink.linkEnds);
}

INSTANTIATE_TEST_SUITE_P(Flags, StopDuringAWaitTest,
                         ::testing::Values(StopCase{"LinkActiveInStep1", 1, false},
                                           StopCase{"HostRunningInStep1", 1, true},
                                           StopCase{"LinkActiveInStep22", 22, false},
                                           StopCase{"LinkActiveInReceiveLoop", 4, false},
                                           StopCase{"HostRunningInReceiveLoop", 4, true}),
                         [](const auto& info) { return info.param.name; });

class SocketErrorTest : public ConnectionWorkerTest, public ::testing::WithParamInterface<std::string> {};

// Closing the worker's handle under it makes its next select fail, on both targets.
TEST_P(SocketErrorTest, EndsWithCodeThreeAndRaisesLinkLost) {
  status.hookText = GetParam();
  status.hook = [this] {
    CloseSocket(workerSide);
    workerSide = InvalidSocket;
  };
  Start();
  if (GetParam() != Rate0) RunUpTo(GetParam() == Rate25 ? 1 : 4);
  if (GetParam() == Rate25) Send(Step1Reply);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(3u, exitCode);
  EXPECT_EQ(1, flags.linkLost);
  EXPECT_EQ(GetParam(), LinkText());
  EXPECT_EQ(1, sink.linkEnds);
}

INSTANTIATE_TEST_SUITE_P(Steps, SocketErrorTest, ::testing::Values(Rate0, Rate25, Complete), [](const auto& info) {
  return info.index == 0 ? "SendInStep1" : info.index == 1 ? "SendInStep21" : "ReceiveInStep4";
});

TEST_F(ConnectionWorkerTest, CompletedHandshakeEmptiesTheAssembler) {
  // Half a keep-alive request left over from before the handshake.
  struct : FrameDispatcher {
    void DispatchFrame(const std::uint8_t*, int) override {}
  } none;
  const std::uint8_t leftover[] = {0x9F, 0x02, 0x61, 0x00};
  assembler.Feed(leftover, sizeof leftover, none);

  Start();
  Handshake();
  // Were the leftover kept, "61 9F 03" would complete a valid keep-alive request.
  Send(testing::Concat({0x61, 0x9F, 0x03}, testing::WireFrame({0x51, 0x00, 0x01})));
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ((std::vector<Kind>{Kind::Media}), sink.Kinds());
  EXPECT_TRUE(Silent());
}

}  // namespace
}  // namespace tavrel
