#include "tools/carunit-sim/FrameEncoder.h"

#include <vector>

#include <gtest/gtest.h>

#include "link/FrameAssembler.h"
#include "link/LinkFrames.h"
#include "link/testing/CarUnitFrames.h"
#include "tools/carunit-sim/FrameReader.h"
#include "tools/carunit-sim/HostFrames.h"

namespace tavrel::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

class StoredFrames : public FrameDispatcher {
 public:
  void DispatchFrame(const std::uint8_t* stored, int count) override { frames.emplace_back(stored, stored + count); }
  std::vector<Bytes> frames;
};

// What the host's assembler keeps of each encoded frame is the body, the checksum and the
// end marker's 0x9F, whether the frame comes whole or a byte at a time.
TEST(FrameEncoderTest, EveryEncodedFrameSurvivesTheHostsAssembler) {
  Bytes vehicle(85, 0x9F);
  vehicle[0] = 0x31;
  const Bytes bodies[] = {
      {0x61, 0x00},                                      // plain
      {0x61, 0x9F},                                      // data byte 0x9F
      {0x61, 0xFE},                                      // checksum 0x9F
      {0x9F, 0x9F, 0x9F},                                // command 0x9F, and checksum 0x9F too
      {0x43, 0x00, 0x9F, 0x02, 0x9F, 0x03, 0x02, 0x03},  // marker look-alikes inside
      vehicle,
  };
  for (const Bytes& body : bodies) {
    SCOPED_TRACE(HexBytes(body));
    Bytes wire = EncodeFrame(body);
    for (bool byteByByte : {false, true}) {
      FrameAssembler assembler;
      StoredFrames out;
      if (byteByByte)
        for (std::uint8_t b : wire) assembler.Feed(&b, 1, out);
      else
        assembler.Feed(wire.data(), static_cast<int>(wire.size()), out);
      ASSERT_EQ(1u, out.frames.size());
      EXPECT_EQ(testing::StoredFrame(body), out.frames[0]);
    }
  }
}

TEST(FrameEncoderTest, EscapesEvery9FWithAFillerByte) {
  EXPECT_EQ((Bytes{0x9F, 0x02, 0x61, 0x00, 0x61, 0x9F, 0x03}), EncodeFrame(Bytes{0x61, 0x00}));
  EXPECT_EQ((Bytes{0x9F, 0x02, 0x61, 0x9F, 0x9F, 0xFE, 0x9F, 0x03}), EncodeFrame(Bytes{0x61, 0x9F}));
  EXPECT_EQ((Bytes{0x9F, 0x02, 0x61, 0xFE, 0x9F, 0x9F, 0x9F, 0x03}), EncodeFrame(Bytes{0x61, 0xFE}));
}

TEST(FrameEncoderTest, CorruptChecksumDiffersInOneBitAndIsStillEscaped) {
  // 61 9E sums to FF; the corrupted FE carries no marker. 61 FF sums to 9E; corrupted 9F.
  EXPECT_EQ((Bytes{0x9F, 0x02, 0x61, 0x9E, 0xFE, 0x9F, 0x03}), EncodeFrame(Bytes{0x61, 0x9E}, true));
  Bytes wire = EncodeFrame(Bytes{0x61, 0xFF}, true);
  FrameAssembler assembler;
  StoredFrames out;
  assembler.Feed(wire.data(), static_cast<int>(wire.size()), out);
  ASSERT_EQ(1u, out.frames.size());
  EXPECT_EQ((Bytes{0x61, 0xFF, 0x9F, 0x9F}), out.frames[0]);  // body, checksum 9F, end marker
}

template <std::size_t N>
Bytes Of(const std::uint8_t (&frame)[N]) {
  return Bytes(frame, frame + N);
}

// The simulator keeps its own copy of the host's frames; both copies must agree.
TEST(HostFramesTest, AgreeWithTheLinksFrames) {
  const std::pair<const char*, Bytes> link[] = {
      {"Step1Frame", Of(Step1Frame)},   {"Step21Frame", Of(Step21Frame)},
      {"Step22Frame", Of(Step22Frame)}, {"KeepAliveReplyFrame", Of(KeepAliveReplyFrame)},
      {"Step3Frame", Of(Step3Frame)},   {"LongPressFrame", Of(LongPressFrame)},
  };
  ASSERT_EQ(std::size(link), HostFrames().size());
  for (auto& [name, bytes] : link) {
    auto mine = HostFrameBytes(name);
    EXPECT_EQ(bytes, Bytes(mine.begin(), mine.end())) << name;
    EXPECT_EQ(name, NameHostFrame(bytes));
  }
  EXPECT_EQ("UnknownFrame", NameHostFrame(Bytes{0x9F, 0x02, 0x63, 0x20, 0x03, 0x00, 0x41, 0x9F, 0x03}));
  EXPECT_EQ("UnknownFrame", NameHostFrame(Bytes{0x9F, 0x02, 0x00, 0x00, 0x00, 0x9F}));
}

TEST(FrameReaderTest, CutsTheStreamIntoFramesWhereverTheChunksEnd) {
  Bytes stream = {0x01, 0x02};  // stray bytes before the first frame
  Bytes ka = Of(KeepAliveReplyFrame), lp = Of(LongPressFrame);
  Bytes escaped = {0x9F, 0x02, 0x61, 0x9F, 0x9F, 0xFE, 0x9F, 0x03};
  for (const Bytes* f : {&ka, &lp, &escaped}) stream.insert(stream.end(), f->begin(), f->end());
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameReader reader;
    reader.Feed({stream.data(), cut});
    reader.Feed({stream.data() + cut, stream.size() - cut});
    std::vector<Bytes> got;
    while (reader.HasFrame()) got.push_back(reader.TakeFrame());
    ASSERT_EQ(4u, got.size()) << "cut at " << cut;
    EXPECT_EQ((Bytes{0x01, 0x02}), got[0]);
    EXPECT_EQ(ka, got[1]);
    EXPECT_EQ(lp, got[2]);
    EXPECT_EQ(escaped, got[3]);
    EXPECT_TRUE(reader.Pending().empty());
  }
  FrameReader partial;
  partial.Feed(Bytes{0x9F, 0x02, 0x63});
  EXPECT_FALSE(partial.HasFrame());
  EXPECT_EQ((Bytes{0x9F, 0x02, 0x63}), partial.Pending());
}

}  // namespace
}  // namespace tavrel::sim
