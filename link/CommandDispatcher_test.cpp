#include "link/CommandDispatcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/FrameAssembler.h"
#include "link/LinkFrames.h"
#include "link/testing/LinkPeer.h"
#include "link/testing/RecordingCommandSink.h"
#include "link/testing/RecordingFrameSender.h"

namespace tavrel {
namespace {

using testing::Bytes;
using Kind = testing::RecordingCommandSink::Kind;

Bytes Body(std::uint8_t command, int bodyLength, std::uint8_t fill = 0x10) {
  Bytes body(static_cast<std::size_t>(bodyLength), fill);
  body[0] = command;
  return body;
}

Bytes With(Bytes body, std::initializer_list<std::uint8_t> leading) {
  std::size_t i = 1;
  for (auto b : leading) body[i++] = b;
  return body;
}

struct DispatchCase {
  std::string name;
  Bytes stored;
  std::vector<Kind> calls;
  bool replied;  // KeepAliveReplyFrame sent
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

std::vector<DispatchCase> Cases() {
  const auto S = [](const Bytes& body) { return testing::StoredFrame(body); };
  const Kind V = Kind::VehicleData, B = Kind::Button, T = Kind::Touch, M = Kind::Media, R = Kind::RefreshDetailText;
  return {
      {"KeepAliveWithOneDataByte", {0x61, 0x00, 0x61, 0x9F}, {}, true},
      {"KeepAliveWithLongBody", S(Body(0x61, 9)), {}, true},
      {"KeepAliveWithoutDataByte", S({0x61}), {}, false},
      {"VehicleData85", S(Body(0x31, 85)), {V, R}, false},
      {"VehicleData84", S(Body(0x31, 84)), {}, false},
      {"VehicleData86", S(Body(0x31, 86)), {}, false},
      {"HomePress", S({0x41, 0x00, 0x01}), {B, R}, false},
      {"HomeAnyState", S({0x41, 0x00, 0x07}), {B, R}, false},
      {"MenuInFourBytes", S({0x41, 0x02, 0x01, 0x01}), {B, R}, false},
      {"BackInThreeBytes", S({0x41, 0x02, 0x02}), {B, R}, false},
      {"GroupTwoUnknownButton", S({0x41, 0x02, 0x03, 0x01}), {B}, false},
      {"GroupFiveIgnored", S({0x41, 0x05, 0x01}), {B}, false},
      {"GroupOneIgnored", S({0x41, 0x01, 0x00, 0x00}), {B}, false},
      {"ButtonTwoBytes", S({0x41, 0x00}), {}, false},
      {"ButtonFiveBytes", S({0x41, 0x00, 0x01, 0x00, 0x00}), {}, false},
      {"TouchTen", S(Body(0x43, 10)), {T, R}, false},
      {"TouchFifteen", S(Body(0x43, 15)), {T, R}, false},
      {"TouchTwelve", S(Body(0x43, 12)), {}, false},
      {"TouchNine", S(Body(0x43, 9)), {}, false},
      {"TouchSixteen", S(Body(0x43, 16)), {}, false},
      {"MediaThree", S({0x51, 0x00, 0x01}), {M}, false},
      {"MediaFour", S({0x51, 0x00, 0x01, 0x00}), {}, false},
      {"MediaTwo", S({0x51, 0x00}), {}, false},
      {"HandshakeReplyOutsideHandshake", S({0x01, 0x00}), {}, false},
      {"StepTwoReplyOutsideHandshake", S({0x07, 0x00}), {}, false},
      {"OwnKeepAliveReplyEchoed", S({0x63, 0x20, 0x03, 0x00}), {}, false},
      {"UnknownCommand", S({0x00, 0x00, 0x00}), {}, false},
      {"ChecksumAbove0x7FMatches", S(With(Body(0x43, 10), {0xF0, 0x01})), {T, R}, false},
      {"OnlyTheMarkerByte", {0x9F}, {}, false},
      {"NothingStored", {}, {}, false},
      {"ChecksumAndMarkerOnly", {0x61, 0x9F}, {}, false},
  };
}

class DispatchTableTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTableTest, RoutesOrDropsWithoutTrace) {
  const DispatchCase& c = GetParam();
  testing::RecordingFrameSender link;
  testing::RecordingCommandSink sink;
  CommandDispatcher dispatcher(link, sink);
  dispatcher.DispatchFrame(c.stored.data(), static_cast<int>(c.stored.size()));

  EXPECT_EQ(c.calls, sink.Kinds());
  const auto sent = link.Sent();
  if (c.replied) {
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(Bytes(std::begin(KeepAliveReplyFrame), std::end(KeepAliveReplyFrame)), sent[0]);
  } else {
    EXPECT_TRUE(sent.empty());
  }
  // A handler is given the stored bytes in place, from the command byte on, with the body
  // length that the stored count implies.
  for (const auto& call : sink.Calls()) {
    if (call.kind == Kind::RefreshDetailText) continue;
    EXPECT_EQ(c.stored.data(), call.address);
    EXPECT_EQ(static_cast<int>(c.stored.size()) - 2, call.bodyLength);
    if (call.kind == Kind::Button) {
      EXPECT_EQ(&link, call.link);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CommandTable, DispatchTableTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(CommandDispatcherTest, ChecksumDifferingInAnyBitIsDropped) {
  const std::vector<Bytes> bodies{{0x61, 0x00}, Body(0x31, 85), {0x41, 0x00, 0x01}, Body(0x43, 15), {0x51, 0x00, 0x01}};
  for (const Bytes& body : bodies) {
    for (int bit = 0; bit < 8; ++bit) {
      testing::RecordingFrameSender link;
      testing::RecordingCommandSink sink;
      CommandDispatcher dispatcher(link, sink);
      const Bytes stored = testing::StoredFrame(body, static_cast<std::uint8_t>(1u << bit));
      dispatcher.DispatchFrame(stored.data(), static_cast<int>(stored.size()));
      EXPECT_EQ(0u, sink.Count()) << "command " << int(body[0]) << " bit " << bit;
      EXPECT_TRUE(link.Sent().empty()) << "command " << int(body[0]) << " bit " << bit;
    }
  }
}

TEST(CommandDispatcherTest, FailedKeepAliveReplyIsIgnored) {
  testing::RecordingFrameSender link;
  link.SetResult(-3);
  testing::RecordingCommandSink sink;
  CommandDispatcher dispatcher(link, sink);
  FrameAssembler assembler;
  // The reply fails; the frame after it in the same chunk is still handled.
  const Bytes chunk = testing::Concat(testing::WireFrame({0x61, 0x00}), testing::WireFrame(Body(0x43, 10)));
  assembler.Feed(chunk.data(), static_cast<int>(chunk.size()), dispatcher);
  EXPECT_EQ(1u, link.Sent().size());
  EXPECT_EQ((std::vector<Kind>{Kind::Touch, Kind::RefreshDetailText}), sink.Kinds());
}

TEST(CommandDispatcherTest, EscapedMarkerBytesReachTheHandlerAsValues) {
  // Data bytes and the checksum of value 0x9F, escaped on the wire, are compared and handed
  // on as 0x9F.
  Bytes body = Body(0x43, 10, 0x00);
  body[1] = 0x9F;
  body[4] = 0x9F;
  body[9] = 0x43 ^ 0x9F ^ 0x9F ^ 0x9F;  // makes the checksum itself 0x9F
  ASSERT_EQ(0x9F, testing::XorOf(body));
  testing::RecordingFrameSender link;
  testing::RecordingCommandSink sink;
  CommandDispatcher dispatcher(link, sink);
  FrameAssembler assembler;
  const Bytes wire = testing::WireFrame(body, 0, 0x55);
  assembler.Feed(wire.data(), static_cast<int>(wire.size()), dispatcher);
  const auto calls = sink.Calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(Kind::Touch, calls[0].kind);
  EXPECT_EQ(body, calls[0].body);
}

TEST(CommandDispatcherTest, ButtonHandlerCanAnswerOnTheLink) {
  testing::RecordingFrameSender link;
  testing::RecordingCommandSink sink;
  sink.onButton = [](const std::uint8_t*, int, FrameSender& sender) {
    sender.SendFrame(LongPressFrame, sizeof LongPressFrame);
  };
  CommandDispatcher dispatcher(link, sink);
  const Bytes stored = testing::StoredFrame({0x41, 0x02, 0x02, 0x02});
  dispatcher.DispatchFrame(stored.data(), static_cast<int>(stored.size()));
  const auto sent = link.Sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(Bytes(std::begin(LongPressFrame), std::end(LongPressFrame)), sent[0]);
  EXPECT_EQ((std::vector<Kind>{Kind::Button, Kind::RefreshDetailText}), sink.Kinds());
}

}  // namespace
}  // namespace tavrel
