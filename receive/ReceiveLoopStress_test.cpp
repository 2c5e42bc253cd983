// Stress of the receive loop: a minute of car unit traffic at its real rates (touch at 60 Hz,
// vehicle data at 5 Hz, a keep-alive a second, buttons and media now and then), about one
// frame in ten spoilt, random junk between frames, every frame escaped as the car unit does,
// and the stream cut at random points. Every well-formed frame must have exactly its effect,
// in order, and every malformed one none. The expected effects come from a model of the
// command table and the touch and button rules written here, not from the program's code.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "link/LinkFrames.h"
#include "link/testing/LinkPeer.h"
#include "receive/testing/ReceivePathRig.h"
#include "vehicle/testing/VehicleBody.h"

namespace tavrel {
namespace {

using namespace testing;

std::string Hex(const std::uint8_t* bytes, int length) {
  std::string out;
  char digits[4];
  for (int i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    out += digits;
  }
  return out;
}

std::string Contact(std::uint32_t id, const char* flags, int x, int y) {
  return "touch " + std::to_string(id) + " " + flags + " " + std::to_string(x) + "," + std::to_string(y);
}

// One port write as its sentences' latitude fields, which tell the vehicle frames apart.
std::string NmeaLine(const std::string& text) {
  std::string line = "nmea";
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string sentence = text.substr(at, end - at);
    // $GPRMC,time,A,lat,...   $GPGGA,time,lat,...
    std::size_t field = sentence.find(',', sentence.find(',') + 1);
    if (sentence.starts_with("$GPRMC")) field = sentence.find(',', field + 1);
    // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string here.
    line.append(" ").append(sentence, 0, 6).append(" ");
    line.append(sentence, field + 1, sentence.find(',', field + 1) - field - 1);
    at = end + 2;
  }
  return line;
}

const std::string DetailPrefix = "status " + std::to_string(static_cast<int>(StatusControl::DetailText)) + " ";
const std::string LinkedLine =
    "status " + std::to_string(static_cast<int>(StatusControl::LinkLine)) + " \t\t<リンク完了>";

// The rig's log as the effects the traffic calls for: port writes by their latitudes, a
// detail text as "detail", other status texts left out.
std::vector<std::string> Effects(const std::vector<std::string>& log) {
  std::vector<std::string> effects;
  for (const std::string& line : log) {
    if (line.starts_with("write "))
      effects.push_back(NmeaLine(line.substr(line.find(' ', 6) + 1)));
    else if (line.starts_with(DetailPrefix))
      effects.push_back("detail");
    else if (!line.starts_with("status "))
      effects.push_back(line);
  }
  return effects;
}

// The program's receive path over the rig's seams, every effect logged in order.
struct Program {
  Program() {
    rig.LogTo(&log);
    rig.Start();
  }
  EventLog log;
  ReceivePathRig rig{Keep::CountsOnly};
};

// The car unit's side: traffic, its wire bytes, and the effects the command table and the
// touch and button rules call for.
class Traffic {
 public:
  explicit Traffic(unsigned seed) : random(seed) {}

  // `seconds` of traffic: each 60 Hz tick a touch frame, each 12th a vehicle frame, each 60th
  // a keep-alive, and a button or media command on one tick in 30.
  void Generate(int seconds) {
    for (int tick = 0; tick < seconds * 60; ++tick) {
      Touch();
      if (tick % 12 == 0) Vehicle();
      if (tick % 60 == 0) KeepAlive();
      if (Chance(30)) Chance(2) ? Button() : Media();
    }
  }

  // What the end of the link does: the contacts still down are lifted where they were.
  std::vector<std::string> LinkEnd() const {
    if (contacts == 1) return {"inject 1; " + Contact(0, "up", c0x, c0y)};
    if (contacts == 2) return {"inject 2; " + Contact(0, "up", c0x, c0y) + "; " + Contact(1, "up", c1x, c1y)};
    return {};
  }

  Bytes wire;
  std::vector<std::string> expected;
  int wellFormed = 0, malformed = 0, keepAlivesAnswered = 0;

 private:
  bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(random) == 0; }
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  // Puts one frame on the wire, spoilt one time in ten; true when it went out well formed.
  // `acceptedLengths` are the body lengths the command table takes for this command (empty:
  // any from 2 up).
  bool Put(Bytes body, std::vector<int> acceptedLengths) {
    bool good = !Chance(10);
    std::uint8_t checksumFlip = 0;
    bool endMarker = true;
    if (!good) {
      switch (Uniform(0, 3)) {
        case 0:  // a checksum that differs in some bits
          checksumFlip = static_cast<std::uint8_t>(Uniform(1, 255));
          break;
        case 1: {  // a length the command does not take
          const int want = acceptedLengths.empty() ? 1 : static_cast<int>(body.size()) + Uniform(1, 2);
          body.resize(static_cast<std::size_t>(want), 0x20);
          for (int n : acceptedLengths)
            if (n == want) body.push_back(0x20);
          break;
        }
        case 2:  // a command byte nobody handles, outside the handshake
          body[0] = std::vector<std::uint8_t>{0x01, 0x07, 0x63, 0x32, 0x42, 0x00}[Uniform(0, 5)];
          break;
        default:  // cut off before its end marker: the next start marker discards it
          endMarker = false;
      }
    }
    // Escaped with any byte but the two marker bytes.
    std::uint8_t filler;
    do filler = static_cast<std::uint8_t>(Uniform(0, 255));
    while (filler == 0x02 || filler == 0x03);
    const Bytes frame = WireFrame(body, checksumFlip, filler);
    wire.insert(wire.end(), frame.begin(), frame.end() - (endMarker ? 0 : 2));
    // Junk before the next frame, without a 0x9F, so it is stored and then discarded.
    for (int n = Chance(4) ? Uniform(1, 6) : 0; n > 0; --n) {
      std::uint8_t junk;
      do junk = static_cast<std::uint8_t>(Uniform(0, 255));
      while (junk == 0x9F);
      wire.push_back(junk);
    }
    (good ? wellFormed : malformed)++;
    return good;
  }

  static std::uint8_t Hi(int v) { return static_cast<std::uint8_t>(v >> 8); }
  static std::uint8_t Lo(int v) { return static_cast<std::uint8_t>(v); }
  static int PixelX(int u) { return 720 * u / 32768; }  // no monitor: 720 x 480 at 0, 0
  static int PixelY(int v) { return 480 * v / 32768; }

  // A finger that moves, now and then lifts, and now and then is joined by a second one.
  void Touch() {
    const int kind = Uniform(0, 19);  // 0: release, 1-3: two points, else one point
    const int u1 = Uniform(0, 0x7FFF), v1 = Uniform(0, 0x7FFF), u2 = Uniform(0, 0x7FFF), v2 = Uniform(0, 0x7FFF);
    Bytes body{0x43, 0x00, Hi(kind * 40), Lo(kind * 40), 0, 0, Hi(u1), Lo(u1), Hi(v1), Lo(v1)};
    if (kind == 0) {
      body[4] = static_cast<std::uint8_t>(std::vector<int>{0, 3, 0xFF}[Uniform(0, 2)]);
    } else if (kind <= 3) {
      body[4] = 2;
      for (std::uint8_t b : {std::uint8_t{0}, Hi(u2), Lo(u2), Hi(v2), Lo(v2)}) body.push_back(b);
    } else {
      body[4] = 1;
    }
    if (!Put(body, {10, 15})) return;
    const int x1 = PixelX(u1), y1 = PixelY(v1), x2 = PixelX(u2), y2 = PixelY(v2);
    if (kind == 0) {
      if (contacts == 1) expected.push_back("inject 1; " + Contact(0, "up", c0x, c0y));
      if (contacts == 2)
        expected.push_back("inject 2; " + Contact(0, "up", c0x, c0y) + "; " + Contact(1, "up", c1x, c1y));
      contacts = 0;
    } else if (kind <= 3) {
      if (contacts == 0)
        expected.push_back("inject 2; " + Contact(0, "down", x1, y1) + "; " + Contact(1, "down", x2, y2));
      if (contacts == 1)  // the first finger is held where it was for this one frame
        expected.push_back("inject 2; " + Contact(0, "update", c0x, c0y) + "; " + Contact(1, "down", x2, y2));
      if (contacts == 2)
        expected.push_back("inject 2; " + Contact(0, "update", x1, y1) + "; " + Contact(1, "update", x2, y2));
      if (contacts != 1) c0x = x1, c0y = y1;  // an UP repeats the position last injected
      contacts = 2;
      c1x = x2, c1y = y2;
    } else {
      if (contacts == 0) expected.push_back("inject 1; " + Contact(0, "down", x1, y1));
      if (contacts == 1) expected.push_back("inject 1; " + Contact(0, "update", x1, y1));
      if (contacts == 2)
        expected.push_back("inject 2; " + Contact(0, "update", x1, y1) + "; " + Contact(1, "up", c1x, c1y));
      contacts = 1;
      c0x = x1, c0y = y1;
    }
    expected.push_back("detail");
  }

  // A satellite fix at whole degrees, so that the latitude field tells which frame it was;
  // now and then a report without data, which refreshes the detail text but sends nothing.
  void Vehicle() {
    const int degrees = Uniform(0, 89);
    const bool noData = Chance(8);
    auto body = testing::VehicleBody::Satellite(degrees * 3600.0, 139.5 * 3600.0);
    if (noData) body.Flags(0x00, 0x80);
    Bytes bytes(body.data(), body.data() + VehicleDataBodyLength);
    if (!Put(bytes, {85})) return;
    if (!noData) {
      char lat[32];
      std::snprintf(lat, sizeof lat, "%.6f", degrees * 100.0);
      expected.push_back(std::string("nmea $GPRMC ") + lat + " $GPGGA " + lat);
    }
    expected.push_back("detail");
  }

  void KeepAlive() {
    if (!Put({0x61, static_cast<std::uint8_t>(Uniform(0, 255))}, {})) return;
    expected.push_back("send " + Hex(KeepAliveReplyFrame, sizeof KeepAliveReplyFrame));
    ++keepAlivesAnswered;
  }

  // Home presses, menu presses and releases, and reports of a group the handler ignores.
  void Button() {
    const int kind = Uniform(0, 3);
    if (kind == 0) {
      if (!Put({0x41, 0x00, 0x01}, {3, 4})) return;
      if (last == 0) {
        expected.push_back("key 91 0");  // left Windows key, down and up
        expected.push_back("key 91 2");
      }
      last = 0;
    } else if (kind == 1) {
      if (!Put({0x41, 0x02, 0x01, 0x01}, {3, 4})) return;
      last = 1;
    } else if (kind == 2) {
      if (!Put({0x41, 0x02, 0x01, 0xFF}, {3, 4})) return;
      if (last == 1) {
        // The default menu chord: Alt, Ctrl, Shift with F11.
        for (const char* k :
             {"key 164 1", "key 162 1", "key 160 1", "key 122 0", "key 122 2", "key 160 3", "key 162 3", "key 164 3"})
          expected.push_back(k);
        last = 0xFF;
      }
    } else {
      Put({0x41, 0x05, 0x01}, {3, 4});  // group 5: taken by dispatch, ignored by the handler
      return;
    }
    expected.push_back("detail");
  }

  void Media() {
    const int code = std::vector<int>{0, 3, 4, 1}[Uniform(0, 3)];
    if (!Put({0x51, 0x00, static_cast<std::uint8_t>(code)}, {3})) return;
    const int key = code == 0 ? 0xB3 : code == 3 ? 0xB0 : code == 4 ? 0xB1 : 0;
    if (key == 0) return;
    expected.push_back("key " + std::to_string(key) + " 0");
    expected.push_back("key " + std::to_string(key) + " 2");
  }

  std::mt19937 random;
  int contacts = 0, c0x = 0, c0y = 0, c1x = 0, c1y = 0;
  int last = 0;
};

// Compares two effect lists, showing where they first part.
void ExpectSameEffects(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  if (i == expected.size() && i == actual.size()) return;
  std::string context;
  for (std::size_t k = i >= 3 ? i - 3 : 0; k < i + 3; ++k) {
    context += "\n  #" + std::to_string(k) + " expected: " + (k < expected.size() ? expected[k] : "(none)") + "\n  #" +
               std::to_string(k) + " actual:   " + (k < actual.size() ? actual[k] : "(none)");
  }
  ADD_FAILURE() << "effects part at #" << i << " of " << expected.size() << context;
}

class ReceiveLoopStress : public ::testing::TestWithParam<unsigned> {};

TEST_P(ReceiveLoopStress, EveryWellFormedFrameHasItsEffectInOrderAndNoMalformedOneHasAny) {
  Traffic traffic(GetParam());
  traffic.Generate(60);
  ASSERT_GT(traffic.malformed, 300);
  ASSERT_GT(traffic.wellFormed, 3000);

  Program program;
  // Chunks as ReceiveChunk hands them on: 1 to 1024 bytes, mostly short.
  std::mt19937 cut(GetParam() * 7919u);
  for (std::size_t at = 0; at < traffic.wire.size();) {
    const std::size_t n = std::min<std::size_t>(
        std::uniform_int_distribution<std::size_t>(1, cut() % 4 == 0 ? 1024 : 40)(cut), traffic.wire.size() - at);
    program.rig.Feed(traffic.wire.data() + at, static_cast<int>(n));
    at += n;
  }
  ExpectSameEffects(traffic.expected, Effects(program.log.Events()));
}

// The same traffic through the real connection worker over loopback TCP, after a real
// handshake: the sends split wherever the peer and the kernel split them, and the keep-alive
// replies come back on the socket.
TEST_P(ReceiveLoopStress, TheSameTrafficThroughTheConnectionWorkerOverTcp) {
  using namespace testing;
  Traffic traffic(GetParam());
  traffic.Generate(60);

  ASSERT_TRUE(SocketStartup());
  struct Cleanup {
    ~Cleanup() { SocketCleanup(); }
  } cleanup;
  SocketHandle workerSide, carUnit;
  ASSERT_TRUE(ConnectedPair(workerSide, carUnit));
  Program program;
  SharedFlags flags;
  flags.hostRunning = 1;
  flags.linkActive = 1;
  const Ticks ticks{50};  // the peer never pauses for the 10 ticks that would end the loop
  LinkContext context = program.rig.Link(flags, ticks);
  std::thread worker([&] { ConnectionWorker(workerSide, context); });

  // Handshake: each step's frame, then its reply.
  EXPECT_EQ(ReadExactly(carUnit, sizeof Step1Frame), Bytes(std::begin(Step1Frame), std::end(Step1Frame)));
  EXPECT_TRUE(SendAll(carUnit, PlainFrame({0x01, 0x00})));
  EXPECT_EQ(ReadExactly(carUnit, sizeof Step21Frame), Bytes(std::begin(Step21Frame), std::end(Step21Frame)));
  EXPECT_TRUE(SendAll(carUnit, PlainFrame({0x61, 0x00})));
  EXPECT_EQ(ReadExactly(carUnit, sizeof Step22Frame), Bytes(std::begin(Step22Frame), std::end(Step22Frame)));
  EXPECT_TRUE(SendAll(carUnit, PlainFrame({0x07, 0x00})));
  EXPECT_EQ(ReadExactly(carUnit, sizeof KeepAliveReplyFrame + sizeof Step3Frame).size(),
            sizeof KeepAliveReplyFrame + sizeof Step3Frame);

  // The traffic in sends of random sizes, the replies read as they come. A last keep-alive
  // marks the end: once its reply is back, every frame before it has been handled.
  const Bytes endMark = PlainFrame({0x61, 0x00});
  traffic.wire.insert(traffic.wire.end(), endMark.begin(), endMark.end());
  std::mt19937 cut(GetParam());
  Bytes replies;
  std::uint8_t buffer[1024];
  for (std::size_t at = 0; at < traffic.wire.size();) {
    const std::size_t n =
        std::min<std::size_t>(std::uniform_int_distribution<std::size_t>(1, 700)(cut), traffic.wire.size() - at);
    ASSERT_EQ(SendOnce(carUnit, traffic.wire.data() + at, static_cast<int>(n)), static_cast<int>(n));
    at += n;
    while (WaitReadable(carUnit, 0) == 1) {
      const int r = RecvOnce(carUnit, buffer, sizeof buffer);
      if (r <= 0) break;
      replies.insert(replies.end(), buffer, buffer + r);
    }
  }
  const std::size_t replyBytes = (traffic.keepAlivesAnswered + 1) * sizeof KeepAliveReplyFrame;
  ASSERT_LE(replies.size(), replyBytes);
  const Bytes rest = ReadExactly(carUnit, static_cast<int>(replyBytes - replies.size()), 20000);
  replies.insert(replies.end(), rest.begin(), rest.end());

  flags.linkActive = 0;
  worker.join();
  CloseSocket(carUnit);
  CloseSocket(workerSide);

  const std::vector<std::string> log = program.log.Events();
  EXPECT_NE(std::find(log.begin(), log.end(), LinkedLine), log.end());
  ASSERT_EQ(replies.size(), replyBytes);
  for (std::size_t i = 0; i < replies.size(); i += sizeof KeepAliveReplyFrame)
    EXPECT_EQ(Bytes(replies.begin() + static_cast<long>(i),
                    replies.begin() + static_cast<long>(i + sizeof KeepAliveReplyFrame)),
              Bytes(std::begin(KeepAliveReplyFrame), std::end(KeepAliveReplyFrame)));
  // The replies went to the socket, not to the log.
  std::vector<std::string> expected;
  for (const auto& line : traffic.expected)
    if (!line.starts_with("send ")) expected.push_back(line);
  for (const auto& line : traffic.LinkEnd()) expected.push_back(line);
  ExpectSameEffects(expected, Effects(log));
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReceiveLoopStress, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace tavrel
