#include "link/LinkIo.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/LinkFrames.h"
#include "link/LinkResult.h"
#include "link/testing/LinkPeer.h"

namespace tavrel {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::PlainFrame;

struct ReplyCase {
  std::string name;
  Bytes chunk;
  int step;
  int expected;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReplyCase> ReplyCases() {
  const Bytes step1 = PlainFrame({0x01, 0x00});
  return {
      {"Step1Accepted", step1, 1, 1},
      {"Step1CommandOnly", PlainFrame({0x01}), 1, 1},
      {"Step1ChecksumAbove0x7F", PlainFrame({0x01, 0x80, 0x05}), 1, 1},
      {"Step1RejectsKeepAliveCommand", PlainFrame({0x61, 0x00}), 1, ReplyRejected},
      {"Step1RejectsCommand07", PlainFrame({0x07, 0x00}), 1, ReplyRejected},
      {"Step21AcceptsA", PlainFrame({0x61, 0x00}), 21, 21},
      {"Step21Accepts07", PlainFrame({0x07, 0x01, 0x02}), 21, 21},
      {"Step21Rejects01", step1, 21, ReplyRejected},
      {"Step22AcceptsA", PlainFrame({0x61}), 22, 22},
      {"Step22Accepts07", PlainFrame({0x07, 0x00}), 22, 22},
      {"Step22Rejects06", PlainFrame({0x06, 0x01}), 22, ReplyRejected},
      {"UnknownStep", step1, 3, ReplyRejected},
      {"ChecksumOffInTopBit", PlainFrame({0x01, 0x00}, 0x80), 1, ReplyRejected},
      {"ChecksumOffInLowBit", PlainFrame({0x61, 0x00}, 0x01), 21, ReplyRejected},
      {"FourBytes", {0x9F, 0x02, 0x9F, 0x03}, 1, ReplyRejected},
      {"FiveBytesMarkersOnly", {0x9F, 0x02, 0x01, 0x9F, 0x03}, 1, ReplyRejected},
      {"FirstHalf", Bytes(step1.begin(), step1.begin() + 5), 1, ReplyRejected},
      {"SecondHalf", {0x01, 0x00, 0x01, 0x9F, 0x03}, 1, ReplyRejected},
      {"WrongStartMarker", {0x9F, 0x01, 0x01, 0x00, 0x01, 0x9F, 0x03}, 1, ReplyRejected},
      {"WrongEndMarker", {0x9F, 0x02, 0x01, 0x00, 0x01, 0x9F, 0x02}, 1, ReplyRejected},
      {"TrailingByte", Concat(step1, {0x00}), 1, ReplyRejected},
      {"TwoRepliesInOneChunk", Concat(step1, step1), 1, ReplyRejected},
  };
}

class HandshakeReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(HandshakeReplyTest, Validates) {
  const ReplyCase& c = GetParam();
  EXPECT_EQ(c.expected, ValidateHandshakeReply(c.chunk.data(), static_cast<int>(c.chunk.size()), c.step));
}

INSTANTIATE_TEST_SUITE_P(Replies, HandshakeReplyTest, ::testing::ValuesIn(ReplyCases()),
                         [](const auto& info) { return info.param.name; });

TEST(HandshakeReplyTest, ReceiveResultsPassThrough) {
  const std::uint8_t chunk[1] = {};
  for (int r : {LinkTimeout, LinkStopped, LinkSocketError}) EXPECT_EQ(r, ValidateHandshakeReply(chunk, r, 1));
}

// The link's socket operations over a real connected pair, with a 5 ms tick.
class LinkIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SocketStartup());
    ASSERT_TRUE(ConnectedPair(ours, peer));
    flags.hostRunning = 1;
    flags.linkActive = 1;
  }
  void TearDown() override {
    if (ours != InvalidSocket) CloseSocket(ours);
    if (peer != InvalidSocket) CloseSocket(peer);
    SocketCleanup();
  }
  // Closes our handle while LinkIo still holds it: its next select fails.
  void CloseOurs() {
    CloseSocket(ours);
    ours = InvalidSocket;
  }

  SharedFlags flags;
  Ticks ticks{5};
  SocketHandle ours = InvalidSocket, peer = InvalidSocket;
};

TEST_F(LinkIoTest, ReceivesAChunkIntoTheBufferFromItsStart) {
  LinkIo io(ours, flags, ticks);
  const Bytes reply = PlainFrame({0x01, 0x00});
  ASSERT_TRUE(testing::SendAll(peer, reply));
  EXPECT_EQ(1, io.AwaitHandshakeReply(1));
  EXPECT_EQ(0, std::memcmp(io.ChunkBuffer(), reply.data(), reply.size()));

  ASSERT_TRUE(testing::SendAll(peer, {0x55}));
  EXPECT_EQ(1, io.ReceiveChunk());
  EXPECT_EQ(0x55, io.ChunkBuffer()[0]);
}

TEST_F(LinkIoTest, ReceivesAtMostOneBufferAtATime) {
  LinkIo io(ours, flags, ticks);
  Bytes big(1500);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(testing::SendAll(peer, big));
  int total = 0;
  while (total < 1500) {
    const int r = io.ReceiveChunk();
    ASSERT_GT(r, 0);
    ASSERT_LE(r, LinkIo::ChunkSize);
    EXPECT_EQ(0, std::memcmp(io.ChunkBuffer(), big.data() + total, static_cast<std::size_t>(r)));
    total += r;
  }
  EXPECT_EQ(1500, total);
}

TEST_F(LinkIoTest, SilenceIsATimeOut) {
  LinkIo io(ours, flags, ticks);
  EXPECT_EQ(LinkTimeout, io.ReceiveChunk());
  EXPECT_EQ(LinkTimeout, io.AwaitHandshakeReply(1));
}

TEST_F(LinkIoTest, PeerThatHasClosedIsATimeOutNotAChunk) {
  LinkIo io(ours, flags, ticks);
  testing::SendAll(peer, {0x01, 0x02});
  ShutdownSend(peer);
  EXPECT_EQ(2, io.ReceiveChunk());
  EXPECT_EQ(LinkTimeout, io.ReceiveChunk());
  EXPECT_EQ(LinkTimeout, io.ReceiveChunk());
}

TEST_F(LinkIoTest, ClearedFlagsStopBeforeAnythingIsReadOrSent) {
  LinkIo io(ours, flags, ticks);
  ASSERT_TRUE(testing::SendAll(peer, {0x01}));
  for (auto* flag : {&flags.linkActive, &flags.hostRunning}) {
    *flag = 0;
    EXPECT_EQ(LinkStopped, io.ReceiveChunk());
    EXPECT_EQ(LinkStopped, io.SendBytes(Step1Frame, sizeof Step1Frame));
    *flag = 1;
  }
  EXPECT_TRUE(testing::NothingArrives(peer, 20));
  EXPECT_EQ(1, io.ReceiveChunk());  // the byte is still there
}

TEST_F(LinkIoTest, SendsAFrameWholeAndReturnsTheCount) {
  LinkIo io(ours, flags, ticks);
  FrameSender& sender = io;
  EXPECT_EQ(int(sizeof KeepAliveReplyFrame), sender.SendFrame(KeepAliveReplyFrame, sizeof KeepAliveReplyFrame));
  EXPECT_EQ(Bytes(std::begin(KeepAliveReplyFrame), std::end(KeepAliveReplyFrame)),
            testing::ReadExactly(peer, sizeof KeepAliveReplyFrame));
}

TEST_F(LinkIoTest, FailedSelectIsASocketError) {
  LinkIo io(ours, flags, ticks);
  CloseOurs();
  EXPECT_EQ(LinkSocketError, io.ReceiveChunk());
  EXPECT_EQ(LinkSocketError, io.AwaitHandshakeReply(1));
  EXPECT_EQ(LinkSocketError, io.SendBytes(Step1Frame, sizeof Step1Frame));
}

TEST_F(LinkIoTest, SendOnAResetConnectionFails) {
  LinkIo io(ours, flags, ticks);
  ResetSocket(peer);
  peer = InvalidSocket;
  ASSERT_EQ(1, WaitReadable(ours, 5000));  // the reset has arrived
  EXPECT_EQ(LinkTimeout, io.SendBytes(Step1Frame, sizeof Step1Frame));
  EXPECT_EQ(LinkTimeout, io.ReceiveChunk());
}

// The tries of one receive or send, counted with the product's tick (1000 ms). The waits are
// answered without waiting: none is ready until `readyAt`, from which on the real select on
// the socket answers; `failAt` fails one select; the wait numbered `clearAt` clears a flag.
struct TryCase {
  std::string name;
  bool sending;
  int readyAt;
  int failAt;
  int clearAt;
  std::atomic<int> SharedFlags::*cleared;
  bool peerClosed;
  int expected;  // 0: the byte count of a successful operation
  int waits;
};

void PrintTo(const TryCase& c, std::ostream* os) { *os << c.name; }

class CountedWait final : public ReadinessWait {
 public:
  CountedWait(const TryCase& c, SharedFlags& flags) : c(c), flags(flags) {}

  int WaitReadable(SocketHandle socket, int timeoutMs) override {
    ++readable;
    return Answer(socket, timeoutMs, tavrel::WaitReadable);
  }
  int WaitWritable(SocketHandle socket, int timeoutMs) override {
    ++writable;
    return Answer(socket, timeoutMs, tavrel::WaitWritable);
  }

  std::vector<int> timeouts;
  std::vector<SocketHandle> sockets;
  int readable = 0, writable = 0;

 private:
  int Answer(SocketHandle socket, int timeoutMs, int (*select)(SocketHandle, int)) {
    timeouts.push_back(timeoutMs);
    sockets.push_back(socket);
    const int n = static_cast<int>(timeouts.size());
    if (n == c.clearAt) flags.*c.cleared = 0;
    if (n == c.failAt) return -1;
    if (c.readyAt != 0 && n >= c.readyAt) return select(socket, 10000);
    return 0;
  }

  const TryCase& c;
  SharedFlags& flags;
};

std::vector<TryCase> TryCases() {
  std::atomic<int> SharedFlags::*active = &SharedFlags::linkActive;
  std::atomic<int> SharedFlags::*running = &SharedFlags::hostRunning;
  return {
      {"ReceiveSilence", false, 0, 0, 0, nullptr, false, LinkTimeout, 10},
      {"SendNeverWritable", true, 0, 0, 0, nullptr, false, LinkTimeout, 5},
      {"ReceiveDataAtSeventhTry", false, 7, 0, 0, nullptr, false, 0, 7},
      {"ReceiveDataAtLastTry", false, 10, 0, 0, nullptr, false, 0, 10},
      {"SendWritableAtLastTry", true, 5, 0, 0, nullptr, false, 0, 5},
      {"ReceiveLinkActiveClearedInThirdWait", false, 0, 0, 3, active, false, LinkStopped, 3},
      {"ReceiveHostRunningClearedInThirdWait", false, 0, 0, 3, running, false, LinkStopped, 3},
      {"SendLinkActiveClearedInSecondWait", true, 0, 0, 2, active, false, LinkStopped, 2},
      {"SendHostRunningClearedInSecondWait", true, 0, 0, 2, running, false, LinkStopped, 2},
      // The tries run out before the flag is looked at again.
      {"ReceiveLinkActiveClearedInLastWait", false, 0, 0, 10, active, false, LinkTimeout, 10},
      {"SendLinkActiveClearedInLastWait", true, 0, 0, 5, active, false, LinkTimeout, 5},
      {"ReceiveSelectFailsAtFourthTry", false, 0, 4, 0, nullptr, false, LinkSocketError, 4},
      {"SendSelectFailsAtFirstTry", true, 0, 1, 0, nullptr, false, LinkSocketError, 1},
      // A closed peer is readable at once each time; every empty read uses up a try.
      {"ReceivePeerClosed", false, 1, 0, 0, nullptr, true, LinkTimeout, 10},
  };
}

class LinkTriesTest : public LinkIoTest, public ::testing::WithParamInterface<TryCase> {};

TEST_P(LinkTriesTest, CountsOneTickWaitsAndLooksAtTheFlagsBetweenThem) {
  const TryCase& c = GetParam();
  const Ticks productTicks;
  CountedWait waits(c, flags);
  LinkIo io(ours, flags, productTicks, waits);
  if (c.peerClosed) {
    ShutdownSend(peer);
  } else if (!c.sending) {
    ASSERT_TRUE(testing::SendAll(peer, {0x5A}));
  }

  const int r = c.sending ? io.SendBytes(Step1Frame, sizeof Step1Frame) : io.ReceiveChunk();

  const int expected = c.expected != 0 ? c.expected : c.sending ? int(sizeof Step1Frame) : 1;
  EXPECT_EQ(r, expected);
  EXPECT_EQ(int(waits.timeouts.size()), c.waits);
  EXPECT_EQ(c.sending ? waits.writable : waits.readable, c.waits) << "waits of the wrong kind";
  for (int ms : waits.timeouts) EXPECT_EQ(ms, 1000);
  for (SocketHandle s : waits.sockets) EXPECT_EQ(s, ours);
  if (c.sending && r > 0) {
    EXPECT_EQ(Bytes(std::begin(Step1Frame), std::end(Step1Frame)), testing::ReadExactly(peer, sizeof Step1Frame));
  } else if (c.sending) {
    EXPECT_TRUE(testing::NothingArrives(peer, 20));
  }
}

INSTANTIATE_TEST_SUITE_P(Tries, LinkTriesTest, ::testing::ValuesIn(TryCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavrel
