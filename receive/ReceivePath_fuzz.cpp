// libFuzzer target: the whole receive path. An arbitrary byte stream, cut into chunks at
// arbitrary points, goes through FrameAssembler::Feed and the real CommandDispatcher into the
// real handlers (vehicle decoding and NMEA output to recording ports, the touch and button
// state machines to recording outputs, the detail text). The decoder settings and the target
// monitor come from the input too. Whatever arrives, these must hold:
//   - nothing is read or written outside a buffer (AddressSanitizer; each frame is handed on
//     from a heap copy of exactly its stored bytes, so a handler reading past them is caught);
//   - the assembler's length stays below 1024;
//   - a frame that the command table refuses has no effect at all, and one it accepts reaches
//     its handler (checked against an independent reading of the table);
//   - every NMEA sentence fits in 256 bytes and carries a valid checksum, and both ports get
//     the same bytes;
//   - contactCount is only ever 0, 1 or 2, and every injected frame is well formed;
//   - the only frames sent are the keep-alive reply (one per accepted request) and the
//     long-press frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "link/LinkFrames.h"
#include "receive/testing/ReceivePathRig.h"

namespace tavrel {
namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "receive path: %s\n", what);
  std::abort();
}

bool SameBytes(const std::vector<std::uint8_t>& frame, const std::uint8_t* bytes, std::size_t size) {
  return frame.size() == size && std::memcmp(frame.data(), bytes, size) == 0;
}

// One NMEA sentence: "$...*HH\r\n", at most 255 bytes (256 with the terminator), HH the XOR of
// the bytes between '$' and '*' in upper-case hexadecimal.
void CheckSentence(std::string_view s) {
  Require(s.size() <= 255, "NMEA sentence longer than 255 bytes");
  Require(s.size() >= 6 && s[0] == '$', "NMEA sentence without '$'");
  Require(s.substr(s.size() - 2) == "\r\n", "NMEA sentence without CR LF");
  const std::size_t star = s.find('*');
  Require(star != std::string_view::npos && star + 5 == s.size(), "NMEA checksum not at the end");
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<std::uint8_t>(s[i]);
  char expected[3];
  std::snprintf(expected, sizeof expected, "%02X", sum);
  Require(s.substr(star + 1, 2) == expected, "NMEA checksum wrong");
}

void CheckNmeaWrite(std::string_view text) {
  Require(!text.empty(), "empty NMEA write");
  Require(text.find('\0') == std::string_view::npos, "terminator written to the port");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    Require(end != std::string_view::npos, "NMEA write ends inside a sentence");
    CheckSentence(text.substr(start, end + 2 - start));
    start = end + 2;
  }
}

// The ports' writes since the last look: whole sentences to port 1, each followed by the same
// bytes to port 2.
void CheckNmeaWrites(const std::vector<testing::RecordingSerialPort::Event>& events, SerialPortHandle port1,
                     SerialPortHandle port2) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    Require(events[i].kind == testing::RecordingSerialPort::Event::Write, "a port opened or closed by a handler");
    if (i % 2 == 0) {
      Require(events[i].port == port1, "port 2 written before port 1");
      CheckNmeaWrite(events[i].text);
    } else {
      Require(events[i].port == port2 && events[i].text == events[i - 1].text,
              "port 2 did not get port 1's bytes right after it");
    }
  }
  Require(events.size() % 2 == 0, "port 2 not written after port 1");
}

// What the command table makes of one frame, read independently of the dispatcher.
enum class Kind { Dropped, KeepAlive, VehicleData, Button, Touch, Media };

Kind Classify(const std::uint8_t* stored, int count) {
  const int bodyLength = count - 2;
  if (bodyLength < 2) return Kind::Dropped;
  std::uint8_t sum = 0;
  for (int i = 0; i < bodyLength; ++i) sum ^= stored[i];
  if (sum != stored[bodyLength]) return Kind::Dropped;
  switch (stored[0]) {
    case 'a': return Kind::KeepAlive;
    case '1': return bodyLength == 85 ? Kind::VehicleData : Kind::Dropped;
    case 'A': return bodyLength == 3 || bodyLength == 4 ? Kind::Button : Kind::Dropped;
    case 'C': return bodyLength == 10 || bodyLength == 15 ? Kind::Touch : Kind::Dropped;
    case 'Q': return bodyLength == 3 ? Kind::Media : Kind::Dropped;
    default: return Kind::Dropped;
  }
}

std::uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The program's receive path over the rig's recording seams, and the checks made after each
// frame.
struct FuzzedPath {
  FuzzedPath(bool visible, std::optional<MonitorRect> monitor) : visible(visible) {
    rig.monitors.monitor = monitor;
    rig.status.SetVisible(visible);
  }

  testing::ReceivePathRig rig;
  VehicleFix& fix = rig.path.fix;
  TouchReport& touchReport = rig.path.touchReport;
  ButtonState& buttons = rig.path.buttons;
  TouchInjector& touch = rig.path.touch;
  KeyInjector& keys = rig.path.keys;
  RecordingTouchOutput& touchOutput = rig.touchOutput;
  RecordingKeyOutput& keyOutput = rig.keyOutput;

  // Every record a handler may change, as bytes, to show that a refused frame changed nothing.
  struct State {
    std::uint8_t bytes[sizeof(VehicleFix) + sizeof(TouchReport) + sizeof(ButtonState) + 4 * sizeof(ScreenPoint) +
                       2 * sizeof(int)];
    bool operator==(const State& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
  };
  State Snapshot() const {
    State out;
    std::size_t at = 0;
    auto put = [&](const void* p, std::size_t n) {
      std::memcpy(out.bytes + at, p, n);
      at += n;
    };
    put(&fix, sizeof fix);
    put(&touchReport, sizeof touchReport);
    put(&buttons, sizeof buttons);
    const int contacts = touch.ContactCount();
    const ScreenPoint c0 = touch.Contact0(), c1 = touch.Contact1();
    const std::int32_t hold = keys.BackHoldCount();
    put(&contacts, sizeof contacts);
    put(&c0, sizeof c0);
    put(&c1, sizeof c1);
    put(&hold, sizeof hold);
    std::memset(out.bytes + at, 0, sizeof out.bytes - at);
    return out;
  }

  void Dispatch(const std::uint8_t* stored, int count) {
    Require(count >= 0 && count < FrameAssembler::BufferSize, "stored count outside the buffer");
    const Kind kind = Classify(stored, count);
    const State before = Snapshot();
    const std::size_t touchesBefore = touchOutput.frames.size(), keysBefore = keyOutput.events.size();
    rig.link.Clear();
    rig.status.Clear();
    rig.ports.ClearEvents();

    rig.dispatcher.DispatchFrame(stored, count);

    const auto sent = rig.link.Sent();
    const std::size_t sentNew = sent.size();
    const auto statusWrites = rig.status.All();
    for (const auto& [control, text] : statusWrites) {
      Require(control == StatusControl::DetailText, "status write other than the detail text");
      Require(!text.empty() && text.size() < DetailTextCapacity, "detail text empty or cut");
    }
    Require(!rig.status.ResumeShown(), "resume button shown by a handler");
    const bool detailNew = !statusWrites.empty();
    Require(statusWrites.size() <= 1, "more than one detail refresh for a frame");
    const auto portEvents = rig.ports.Events();
    Require(kind == Kind::VehicleData || portEvents.empty(), "NMEA written for another command");
    CheckNmeaWrites(portEvents, rig.path.nmea.port1(), rig.path.nmea.port2());
    switch (kind) {
      case Kind::Dropped:
        Require(Snapshot() == before, "a refused frame changed a record");
        Require(sentNew == 0 && touchOutput.frames.size() == touchesBefore && keyOutput.events.size() == keysBefore &&
                    !detailNew && portEvents.empty(),
                "a refused frame had an effect");
        break;
      case Kind::KeepAlive:
        Require(sentNew == 1 && SameBytes(sent.back(), KeepAliveReplyFrame, sizeof KeepAliveReplyFrame),
                "keep-alive request not answered by exactly the reply frame");
        Require(Snapshot() == before && !detailNew, "a keep-alive request changed a record");
        break;
      case Kind::VehicleData:
        Require(fix.validityFlags == stored[1] && fix.modeFlags == stored[5], "vehicle data not decoded");
        Require(detailNew == visible, "no detail refresh after vehicle data");
        Require(sentNew == 0, "a frame sent for vehicle data");
        break;
      case Kind::Touch:
        Require(touchReport.durationMs == BigEndian16(stored + 2) && touchReport.x1 == BigEndian16(stored + 6) &&
                    touchReport.y1 == BigEndian16(stored + 8),
                "touch command not decoded");
        Require(detailNew == visible, "no detail refresh after a touch command");
        Require(touchOutput.frames.size() - touchesBefore <= 1, "more than one pointer frame per command");
        break;
      case Kind::Button: {
        const bool refreshes = stored[1] == 0 || (stored[1] == 2 && (stored[2] == 1 || stored[2] == 2));
        Require(detailNew == (refreshes && visible), "detail refresh not as the button command calls for");
        if (!refreshes) Require(Snapshot() == before, "an ignored button command changed a record");
        Require(sentNew <= 1, "more than one frame sent for a button command");
        if (sentNew == 1)
          Require(SameBytes(sent.back(), LongPressFrame, sizeof LongPressFrame),
                  "a button command sent something other than the long-press frame");
        break;
      }
      case Kind::Media:
        Require(Snapshot() == before && !detailNew && sentNew == 0, "a media command changed a record");
        Require(keyOutput.events.size() - keysBefore == (stored[2] == 0 || stored[2] == 3 || stored[2] == 4 ? 2u : 0u),
                "a media command did not tap exactly its key");
        break;
    }
    if (kind != Kind::KeepAlive && kind != Kind::Button) Require(sentNew == 0, "a frame sent unasked");

    const int contacts = touch.ContactCount();
    Require(contacts == 0 || contacts == 1 || contacts == 2, "contactCount outside 0..2");
    for (std::size_t i = touchesBefore; i < touchOutput.frames.size(); ++i) {
      const auto& frame = touchOutput.frames[i];
      Require(frame.size() == 1 || frame.size() == 2, "pointer frame with a bad count");
      for (std::size_t c = 0; c < frame.size(); ++c) {
        Require(frame[c].pointerId == c, "pointer id not the record's number");
        const std::uint32_t f = frame[c].flags;
        Require(f == PointerDown || f == PointerUpdate || f == PointerUp, "unknown pointer flags");
      }
    }
    // Keep the recorders small on long inputs.
    if (touchOutput.frames.size() > 64) touchOutput.frames.clear();
    if (keyOutput.events.size() > 64) keyOutput.events.clear();
  }

  const bool visible;
};

// Hands each frame on from a heap copy of exactly its stored bytes.
class ExactCopyDispatcher : public FrameDispatcher {
 public:
  explicit ExactCopyDispatcher(FuzzedPath& path) : path(path) {}
  void DispatchFrame(const std::uint8_t* stored, int count) override {
    Require(count >= 0 && count < FrameAssembler::BufferSize, "stored count outside the buffer");
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[static_cast<std::size_t>(count)]);
    if (count > 0) std::memcpy(copy.get(), stored, static_cast<std::size_t>(count));
    path.Dispatch(copy.get(), count);
  }

 private:
  FuzzedPath& path;
};

const std::optional<MonitorRect> Monitors[] = {
    std::nullopt,
    MonitorRect{0, 0, 1920, 1080},
    MonitorRect{-1920, -200, 0, 880},
    MonitorRect{1920, 0, 9600, 4320},
};

}  // namespace
}  // namespace tavrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel;
  FuzzedDataProvider input(data, size);
  // Settings and cutting come from the end of the input, the stream from its front.
  const int positionRenewInterval = input.ConsumeIntegral<int>();
  const int degreeRenewInterval = input.ConsumeIntegral<int>();
  const double nsVectorAdjust = input.ConsumeFloatingPoint<double>();
  const double ewVectorAdjust = input.ConsumeFloatingPoint<double>();
  const auto monitor = Monitors[input.ConsumeIntegralInRange<std::size_t>(0, std::size(Monitors) - 1)];
  const bool visible = input.ConsumeBool();
  const std::uint32_t cutSeed = input.ConsumeIntegral<std::uint32_t>();
  const std::vector<std::uint8_t> stream = input.ConsumeRemainingBytes<std::uint8_t>();

  FuzzedPath path(visible, monitor);
  path.rig.Start("COM1", "COM2", positionRenewInterval, degreeRenewInterval, nsVectorAdjust, ewVectorAdjust);
  ExactCopyDispatcher dispatcher(path);
  FrameAssembler& assembler = path.rig.path.assembler;

  // Chunks of 1 to 1024 bytes, as ReceiveChunk delivers them; mostly short so that frames are
  // split often.
  std::minstd_rand cut(cutSeed);
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t limit = (cut() % 8 == 0) ? 1024 : 16;
    const std::size_t n = std::min<std::size_t>(1 + cut() % limit, stream.size() - at);
    // Each chunk from its own exact allocation, as the receive buffer holds only that chunk.
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[n]);
    std::memcpy(chunk.get(), stream.data() + at, n);
    assembler.Feed(chunk.get(), static_cast<int>(n), dispatcher);
    Require(assembler.FrameLength() >= 0 && assembler.FrameLength() < FrameAssembler::BufferSize,
            "assembler length outside 0..1023");
    at += n;
  }
  path.rig.path.nmea.ClosePorts();
  Require(path.rig.ports.Misuses() == 0, "a port used after it was closed");
  return 0;
}
