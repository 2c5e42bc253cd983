#include "tools/carunit-sim/Session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "link/testing/CarUnitFrames.h"
#include "tools/carunit-sim/FrameEncoder.h"
#include "tools/carunit-sim/HostFrames.h"

namespace tavrel::sim {

namespace {
using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Select waits are cut into slices so that a long wait still notices a closed socket.
constexpr int SliceMs = 100;
}  // namespace

Session::Session(Connector connect, std::string peer, SessionOptions options, LineSink& log)
    : connect_(std::move(connect)), peer_(std::move(peer)), options_(std::move(options)), log_(log) {}

Session::~Session() { Close(); }

void Session::Close() {
  if (socket_ == InvalidSocket) return;
  CloseSocket(socket_);
  socket_ = InvalidSocket;
  reader_ = FrameReader();
}

bool Session::Fail(std::string why) {
  if (failure_.empty()) {
    failure_ = std::move(why);
    log_.Line("fail " + failure_);
  }
  return false;
}

void Session::Info(const std::string& text) { log_.Line("info " + text); }

int Session::Scaled(int ms) const {
  if (options_.speedup == 1.0) return ms;
  return static_cast<int>(std::lround(ms / options_.speedup));
}

bool Session::Connect() {
  Close();
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.connectTimeoutMs);
  for (;;) {
    socket_ = connect_();
    if (socket_ != InvalidSocket) break;
    if (MsUntil(deadline) == 0) return Fail("cannot connect to " + peer_);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(200, MsUntil(deadline) + 1)));
  }
  Info("connected to " + peer_);
  return true;
}

Session::Got Session::ReadFrame(int timeoutMs, std::vector<std::uint8_t>& frame, std::string_view& name) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!reader_.HasFrame()) {
    if (socket_ == InvalidSocket) return Got::Closed;
    int ready = WaitReadable(socket_, std::min(SliceMs, MsUntil(deadline)));
    if (ready < 0) return Got::Closed;
    if (ready == 0) {
      if (MsUntil(deadline) == 0) return Got::Timeout;
      continue;
    }
    std::uint8_t buffer[1024];
    int n = RecvOnce(socket_, buffer, sizeof buffer);
    if (n <= 0) {
      if (!reader_.Pending().empty()) log_.Line("recv Incomplete " + HexBytes(reader_.Pending()));
      return Got::Closed;
    }
    reader_.Feed({buffer, static_cast<std::size_t>(n)});
  }
  frame = reader_.TakeFrame();
  name = NameHostFrame(frame);
  log_.Line("recv " + std::string(name) + " " + HexBytes(frame));
  return Got::Frame;
}

bool Session::Expect(std::string_view frameName, int timeoutMs) {
  std::vector<std::uint8_t> frame;
  std::string_view name;
  switch (ReadFrame(timeoutMs, frame, name)) {
    case Got::Frame:
      if (name == frameName) return true;
      return Fail("expected " + std::string(frameName) + ", got " + std::string(name));
    case Got::Timeout: return Fail("no " + std::string(frameName) + " within " + std::to_string(timeoutMs) + " ms");
    case Got::Closed: return Fail("connection closed while waiting for " + std::string(frameName));
  }
  return false;
}

// Waits ms while making sure that nothing arrives: used for delays between steps too, so a
// frame the host sends unasked is caught when it comes.
bool Session::ExpectNothing(int ms, std::string_view why) {
  std::vector<std::uint8_t> frame;
  std::string_view name;
  switch (ReadFrame(ms, frame, name)) {
    case Got::Frame: return Fail("unexpected " + std::string(name) + std::string(why));
    case Got::Timeout: return true;
    case Got::Closed: return Fail("the host closed the connection");
  }
  return false;
}

bool Session::Write(std::span<const std::uint8_t> bytes) {
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.replyTimeoutMs);
  while (!bytes.empty()) {
    int ready = WaitWritable(socket_, std::min(SliceMs, MsUntil(deadline)));
    if (ready < 0) return Fail("socket error while sending");
    if (ready == 0) {
      if (MsUntil(deadline) == 0) return Fail("the host takes no data");
      continue;
    }
    int n = SendOnce(socket_, bytes.data(), static_cast<int>(bytes.size()));
    if (n <= 0) return Fail("send failed: the host has gone");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool Session::Send(std::string_view name, std::span<const std::uint8_t> wire, int splitAt, const std::string& note) {
  std::string line = "send " + std::string(name) + " " + HexBytes(wire);
  if (splitAt > 0) line += "  # split after " + std::to_string(splitAt) + " bytes";
  if (!note.empty()) line += (splitAt > 0 ? "; " : "  # ") + note;
  log_.Line(line);
  if (splitAt <= 0 || static_cast<std::size_t>(splitAt) >= wire.size()) return Write(wire);
  if (!Write(wire.first(static_cast<std::size_t>(splitAt)))) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(options_.splitGapMs));
  return Write(wire.subspan(static_cast<std::size_t>(splitAt)));
}

bool Session::HandshakeStep(int step, std::string_view frame, std::string_view replyName,
                            const std::vector<std::uint8_t>& body) {
  if (!Expect(frame, options_.replyTimeoutMs)) return false;
  const bool first = handshakes_ == 0;
  if (auto fault = options_.rejectOnce.find(step); first && fault != options_.rejectOnce.end()) {
    std::vector<std::uint8_t> wrong;
    switch (fault->second) {
      case ReplyFault::WrongCommand: {
        std::vector<std::uint8_t> other = body;
        other[0] = step == 1 ? 0x61 : 0x01;
        wrong = testing::PlainFrame(other);
        break;
      }
      case ReplyFault::BadChecksum: wrong = testing::PlainFrame(body, 0x01); break;
      case ReplyFault::Short: wrong = {0x9F, 0x02, 0x9F, 0x03}; break;
    }
    if (!Send(replyName, wrong, 0, "wrong on purpose: must be rejected")) return false;
    if (!Expect(frame, options_.replyTimeoutMs)) return false;
  }
  std::vector<std::uint8_t> reply = testing::PlainFrame(body);
  if (first && options_.splitReply.count(step)) {
    // Each half is a chunk of its own at the host (the second is sent only after the first
    // was answered), so both must be rejected and the step's frame sent again each time.
    std::span<const std::uint8_t> all(reply);
    log_.Line("send " + std::string(replyName) + " " + HexBytes(all.first(3)) +
              "  # first part of a split reply: must be rejected");
    if (!Write(all.first(3)) || !Expect(frame, options_.replyTimeoutMs)) return false;
    log_.Line("send " + std::string(replyName) + " " + HexBytes(all.subspan(3)) +
              "  # second part of a split reply: must be rejected");
    if (!Write(all.subspan(3)) || !Expect(frame, options_.replyTimeoutMs)) return false;
  }
  return Send(replyName, reply, 0, "");
}

bool Session::Handshake() {
  // Data bytes of the replies are the car unit's own choice; none may be 0x9F, because the
  // host checks a reply in the raw chunk, without unescaping.
  if (!HandshakeStep(1, "Step1Frame", "Step1Reply", {0x01, 0x00}) ||
      !HandshakeStep(21, "Step21Frame", "Step21Reply", {0x61, 0x00, 0x01}) ||
      !HandshakeStep(22, "Step22Frame", "Step22Reply", {0x07, 0x01}) ||
      !Expect("KeepAliveReplyFrame", options_.replyTimeoutMs) || !Expect("Step3Frame", options_.replyTimeoutMs))
    return false;
  ++handshakes_;
  Info("handshake complete");
  return true;
}

bool Session::Silence() {
  Info("silent: no more frames and no answers");
  std::vector<std::uint8_t> frame;
  std::string_view name;
  if (!Expect("Step1Frame", options_.silenceTimeoutMs)) return false;
  switch (ReadFrame(options_.silenceTimeoutMs, frame, name)) {
    case Got::Frame: return Fail("unexpected " + std::string(name) + " while silent");
    case Got::Timeout:
      return Fail("the host kept the connection open for " + std::to_string(options_.silenceTimeoutMs) +
                  " ms after Step1Frame");
    case Got::Closed: break;
  }
  Info("the host closed the connection");
  Close();
  return true;
}

bool Session::RunStep(const Step& step) {
  if (step.kind == StepKind::Reconnect) {
    Close();
    return Connect() && Handshake();
  }
  if (socket_ == InvalidSocket) return Fail("not connected (the host closed the connection)");
  if (step.kind == StepKind::Silence) return Silence();
  if (!ExpectNothing(Scaled(step.delayMs), "") || step.kind == StepKind::Wait) return !Failed();
  std::vector<std::uint8_t> wire = EncodeFrame(step.body, step.corruptChecksum);
  int splitAt = step.splitAt < 0 ? static_cast<int>(wire.size() / 2) : step.splitAt;
  std::string note = step.note;
  if (step.corruptChecksum) note += note.empty() ? "corrupt checksum" : " (corrupt checksum)";
  if (!Send(CommandName(step.body[0]), wire, splitAt, note)) return false;
  if (!step.expect.empty()) return Expect(step.expect, options_.replyTimeoutMs);
  if (step.expectNoReply) return ExpectNothing(options_.quietMs, " (the frame must be dropped)");
  return true;
}

bool Session::Run(std::span<const Step> steps) {
  for (const Step& step : steps)
    if (!RunStep(step)) {
      if (step.line > 0) Info("at script line " + std::to_string(step.line));
      return false;
    }
  return true;
}

}  // namespace tavrel::sim
