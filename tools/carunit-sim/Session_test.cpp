#include "tools/carunit-sim/Session.h"

#include <algorithm>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "link/LinkFrames.h"
#include "link/testing/LinkPeer.h"
#include "tools/carunit-sim/FrameEncoder.h"
#include "tools/carunit-sim/Scenarios.h"
#include "tools/carunit-sim/testing/WorkerHost.h"

namespace tavrel::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = tavrel::testing::RecordingCommandSink::Kind;

class RecordingLines : public LineSink {
 public:
  void Line(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;

  // The received frame names, in order.
  std::vector<std::string> Received() const {
    std::vector<std::string> out;
    for (auto& l : lines)
      if (l.starts_with("recv ")) out.push_back(l.substr(5, l.find(' ', 5) - 5));
    return out;
  }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

SessionOptions FastOptions() {
  SessionOptions o;
  o.replyTimeoutMs = 5000;
  o.quietMs = 100;
  o.silenceTimeoutMs = 5000;
  o.connectTimeoutMs = 2000;
  o.speedup = 1000;  // scenario pauses shrink to nothing
  return o;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SocketStartup()); }
  void TearDown() override {
    session.reset();
    host.reset();
    SocketCleanup();
  }

  // The real ConnectionWorker with a 50 ms tick behind a loopback listener.
  void StartWorkerHost() {
    host = std::make_unique<testing::WorkerHost>();
    ASSERT_TRUE(host->Listening());
    port = host->port;
  }
  void CreateSession(SessionOptions options = FastOptions()) {
    std::uint16_t p = port;
    session = std::make_unique<Session>([p] { return ConnectTcp("127.0.0.1", p); }, "127.0.0.1:" + std::to_string(p),
                                        options, log);
  }

  std::unique_ptr<testing::WorkerHost> host;
  std::uint16_t port = 0;
  RecordingLines log;
  std::unique_ptr<Session> session;
};

const std::vector<std::string> PlainHandshake = {"Step1Frame", "Step21Frame", "Step22Frame", "KeepAliveReplyFrame",
                                                 "Step3Frame"};

TEST_F(SessionTest, CompletesTheHandshakeAgainstTheConnectionWorker) {
  StartWorkerHost();
  CreateSession();
  ASSERT_TRUE(session->Connect());
  ASSERT_TRUE(session->Handshake()) << session->Failure();
  EXPECT_EQ(PlainHandshake, log.Received());
  EXPECT_TRUE(log.Has("recv Step1Frame 9F 02 00 00 00 9F 03"));
  EXPECT_TRUE(log.Has("send Step1Reply 9F 02 01 00 01 9F 03"));
  EXPECT_TRUE(log.Has("recv KeepAliveReplyFrame 9F 02 63 20 03 00 40 9F 03"));
  EXPECT_TRUE(log.Has("info handshake complete"));

  std::vector<Step> steps;
  ScenarioBuilder builder;
  ASSERT_TRUE(builder.Build("keep-alive", steps));
  ASSERT_TRUE(session->Run(steps)) << session->Failure();
  EXPECT_EQ(std::string("\t\t<リンク完了>"), host->status.Last(StatusControl::LinkLine));
  EXPECT_TRUE(log.Has("send KeepAliveRequest 9F 02 61 9F 9F FE 9F 03  # keep-alive, data byte 0x9F escaped"));
}

// One wrong reply and replies split over two writes: the worker rejects each and sends its
// step's frame again, and the handshake still completes.
TEST_F(SessionTest, HandshakeCompletesThroughRejectedAndSplitReplies) {
  StartWorkerHost();
  SessionOptions o = FastOptions();
  o.rejectOnce = {{1, ReplyFault::WrongCommand}, {21, ReplyFault::BadChecksum}, {22, ReplyFault::Short}};
  o.splitReply = {1, 22};
  CreateSession(o);
  ASSERT_TRUE(session->Connect());
  ASSERT_TRUE(session->Handshake()) << session->Failure();
  const std::vector<std::string> expected = {
      "Step1Frame",          "Step1Frame",  "Step1Frame",  "Step1Frame",   // reject, split, split
      "Step21Frame",         "Step21Frame",                                // reject
      "Step22Frame",         "Step22Frame", "Step22Frame", "Step22Frame",  // reject, split, split
      "KeepAliveReplyFrame", "Step3Frame"};
  EXPECT_EQ(expected, log.Received());
  EXPECT_TRUE(log.Has("send Step1Reply 9F 02 61 00 61 9F 03  # wrong on purpose: must be rejected"));
  EXPECT_TRUE(log.Has("send Step21Reply 9F 02 61 00 01 61 9F 03  # wrong on purpose: must be rejected"));
  EXPECT_TRUE(log.Has("send Step22Reply 9F 02 9F 03  # wrong on purpose: must be rejected"));
  EXPECT_TRUE(log.Has("send Step1Reply 9F 02 01  # first part of a split reply: must be rejected"));
}

// Everything the scenarios send reaches the worker's dispatch intact: each accepted command
// arrives with exactly the body the scenario built, and nothing that must be dropped arrives.
TEST_F(SessionTest, ScenarioCommandsReachDispatchByteForByte) {
  StartWorkerHost();
  int holds = 0;
  host->sink.onButton = [&holds](const std::uint8_t* body, int length, FrameSender& link) {
    // Enough of the button handler to answer the 100th back hold as the product does.
    if (length == 4 && body[1] == 2 && body[2] == 2 && body[3] == 2 && ++holds == 100)
      link.SendFrame(LongPressFrame, sizeof LongPressFrame);
  };
  CreateSession();
  ASSERT_TRUE(session->Connect());
  ASSERT_TRUE(session->Handshake()) << session->Failure();

  ScenarioBuilder builder;
  builder.routeSeconds = 4;
  std::vector<Step> steps;
  for (auto name : {"malformed", "touch", "buttons", "media", "vehicle"}) ASSERT_TRUE(builder.Build(name, steps));
  ASSERT_TRUE(session->Run(steps)) << session->Failure();

  std::vector<Bytes> sent;
  for (const Step& s : steps)
    if (!s.expectNoReply && !s.body.empty() && s.body[0] != 0x61) sent.push_back(s.body);
  std::vector<Bytes> arrived;
  for (auto& call : host->sink.Calls())
    if (call.kind != Kind::RefreshDetailText) arrived.push_back(call.body);
  ASSERT_EQ(sent.size(), arrived.size());
  EXPECT_TRUE(sent == arrived);
  EXPECT_EQ(105, holds);
  EXPECT_EQ(1, std::count(log.lines.begin(), log.lines.end(), "recv LongPressFrame 9F 02 52 00 00 52 9F 03"));
}

TEST_F(SessionTest, SilentThenReconnectCompletesASecondHandshake) {
  StartWorkerHost();
  CreateSession();
  ASSERT_TRUE(session->Connect());
  ASSERT_TRUE(session->Handshake()) << session->Failure();
  std::vector<Step> steps;
  ScenarioBuilder builder;
  ASSERT_TRUE(builder.Build("reconnect", steps));
  ASSERT_TRUE(session->Run(steps)) << session->Failure();
  std::vector<std::string> expected = PlainHandshake;
  expected.push_back("Step1Frame");  // resent after the silence in the receive loop
  expected.insert(expected.end(), PlainHandshake.begin(), PlainHandshake.end());
  expected.push_back("KeepAliveReplyFrame");
  EXPECT_EQ(expected, log.Received());
  EXPECT_TRUE(log.Has("info the host closed the connection"));
  ASSERT_TRUE(host->WaitForConnections(1));
  EXPECT_EQ(std::vector<unsigned>{0}, host->ExitCodes());
}

TEST_F(SessionTest, FailsWhenTheLongPressFrameNeverComes) {
  StartWorkerHost();  // its sink answers nothing
  SessionOptions o = FastOptions();
  o.replyTimeoutMs = 300;
  CreateSession(o);
  ASSERT_TRUE(session->Connect());
  ASSERT_TRUE(session->Handshake()) << session->Failure();
  std::vector<Step> steps;
  ScenarioBuilder builder;
  ASSERT_TRUE(builder.Build("back-hold", steps));
  EXPECT_FALSE(session->Run(steps));
  EXPECT_EQ("no LongPressFrame within 300 ms", session->Failure());
  EXPECT_EQ("fail no LongPressFrame within 300 ms", log.lines.back());
}

// A host that plays a fixed part, to show that the simulator catches a misbehaving one.
class ScriptedHost {
 public:
  // `part` returns false when it has closed the connection itself.
  explicit ScriptedHost(std::function<bool(SocketHandle)> part) {
    listener_ = ListenLoopback(0);
    port = LocalPort(listener_);
    thread_ = std::thread([this, part] {
      if (WaitReadable(listener_, 5000) != 1) return;
      SocketHandle s = AcceptOne(listener_);
      if (!part(s)) return;
      // Hold the connection until the simulator has made up its mind and closed.
      std::uint8_t buffer[256];
      while (WaitReadable(s, 5000) == 1 && RecvOnce(s, buffer, sizeof buffer) > 0) {
      }
      CloseSocket(s);
    });
  }
  ~ScriptedHost() {
    thread_.join();
    CloseSocket(listener_);
  }
  std::uint16_t port = 0;

 private:
  SocketHandle listener_;
  std::thread thread_;
};

template <std::size_t N>
void SendFixed(SocketHandle s, const std::uint8_t (&frame)[N]) {
  tavrel::testing::SendAll(s, Bytes(frame, frame + N));
}

// Reads one reply frame (the simulator's replies are 7 or 8 bytes; read until 9F 03).
void ReadReply(SocketHandle s) {
  Bytes got;
  std::uint8_t b;
  while (WaitReadable(s, 5000) == 1 && RecvOnce(s, &b, 1) == 1) {
    got.push_back(b);
    if (got.size() >= 2 && got[got.size() - 2] == 0x9F && b == 0x03) return;
  }
}

void HandshakeAsHost(SocketHandle s) {
  SendFixed(s, Step1Frame);
  ReadReply(s);
  SendFixed(s, Step21Frame);
  ReadReply(s);
  SendFixed(s, Step22Frame);
  ReadReply(s);
  SendFixed(s, KeepAliveReplyFrame);
  SendFixed(s, Step3Frame);
}

TEST_F(SessionTest, CatchesAHostThatMisbehaves) {
  const struct {
    const char* what;
    std::function<bool(SocketHandle)> host;
    std::vector<Step> steps;
    const char* failure;
  } cases[] = {
      {"wrong frame in step 21",
       [](SocketHandle s) {
         SendFixed(s, Step1Frame);
         ReadReply(s);
         SendFixed(s, Step22Frame);
         return true;
       },
       {},
       "expected Step21Frame, got Step22Frame"},
      {"silent host", [](SocketHandle) { return true; }, {}, "no Step1Frame within 300 ms"},
      {"one byte off in the keep-alive reply",
       [](SocketHandle s) {
         SendFixed(s, Step1Frame);
         ReadReply(s);
         SendFixed(s, Step21Frame);
         ReadReply(s);
         SendFixed(s, Step22Frame);
         ReadReply(s);
         tavrel::testing::SendAll(s, {0x9F, 0x02, 0x63, 0x20, 0x03, 0x01, 0x41, 0x9F, 0x03});
         return true;
       },
       {},
       "expected KeepAliveReplyFrame, got UnknownFrame"},
      {"answers a frame with a bad checksum",
       [](SocketHandle s) {
         HandshakeAsHost(s);
         ReadReply(s);
         SendFixed(s, KeepAliveReplyFrame);
         return true;
       },
       {[] {
         Step st;
         st.body = {0x61, 0x00};
         st.corruptChecksum = true;
         st.expectNoReply = true;
         return st;
       }()},
       "unexpected KeepAliveReplyFrame (the frame must be dropped)"},
      {"sends a frame nobody asked for",
       [](SocketHandle s) {
         HandshakeAsHost(s);
         SendFixed(s, LongPressFrame);
         return true;
       },
       {[] {
         Step st;
         st.kind = StepKind::Wait;
         st.delayMs = 300 * 1000;  // 300 ms after the speedup
         return st;
       }()},
       "unexpected LongPressFrame"},
      {"closes the connection instead of resending Step1Frame",
       [](SocketHandle s) {
         HandshakeAsHost(s);
         CloseSocket(s);
         return false;
       },
       {[] {
         Step st;
         st.kind = StepKind::Silence;
         return st;
       }()},
       "connection closed while waiting for Step1Frame"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.lines.clear();
    {
      ScriptedHost scripted(c.host);
      port = scripted.port;
      SessionOptions o = FastOptions();
      o.replyTimeoutMs = 300;
      o.quietMs = 3000;  // a wrong answer ends the wait at once
      CreateSession(o);
      ASSERT_TRUE(session->Connect());
      bool ok = session->Handshake() && session->Run(c.steps);
      EXPECT_FALSE(ok);
      EXPECT_EQ(c.failure, session->Failure());
      EXPECT_EQ(std::string("fail ") + c.failure, log.lines.back());
      session.reset();  // closes, so the scripted host's read loop ends
    }
  }
}

}  // namespace
}  // namespace tavrel::sim
