#include "link/FrameAssembler.h"

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/LinkFrames.h"
#include "link/testing/LinkPeer.h"

namespace tavrel {
namespace {

using testing::Bytes;
using ::testing::ElementsAre;

class FrameLog : public FrameDispatcher {
 public:
  void DispatchFrame(const std::uint8_t* stored, int count) override { frames.emplace_back(stored, stored + count); }
  std::vector<Bytes> frames;
};

class FrameAssemblerTest : public ::testing::Test {
 protected:
  void Feed(const Bytes& bytes) { assembler.Feed(bytes.data(), static_cast<int>(bytes.size()), log); }
  FrameAssembler assembler;
  FrameLog log;
};

TEST_F(FrameAssemblerTest, DeliversBodyChecksumAndTheEndMarkersFirstByte) {
  Feed({0x9F, 0x02, 0x63, 0x20, 0x03, 0x00, 0x40, 0x9F, 0x03});
  ASSERT_EQ(1u, log.frames.size());
  EXPECT_THAT(log.frames[0], ElementsAre(0x63, 0x20, 0x03, 0x00, 0x40, 0x9F));
  EXPECT_EQ(0, assembler.FrameLength());
  EXPECT_FALSE(assembler.EscapePending());
}

TEST_F(FrameAssemblerTest, EscapedMarkerByteIsKeptOnceAndItsFillerDropped) {
  // 9F 9F and 9F 41 both stand for one 0x9F; the byte after the 0x9F is lost either way.
  Feed({0x9F, 0x02, 0x43, 0x9F, 0x9F, 0x01, 0x9F, 0x41, 0x02, 0x9F, 0x03});
  ASSERT_EQ(1u, log.frames.size());
  EXPECT_THAT(log.frames[0], ElementsAre(0x43, 0x9F, 0x01, 0x9F, 0x02, 0x9F));
}

TEST_F(FrameAssemblerTest, PendingEscapeCarriesOverToTheNextChunk) {
  Feed({0x9F, 0x02, 0x61, 0x00, 0x61, 0x9F});
  EXPECT_TRUE(log.frames.empty());
  EXPECT_TRUE(assembler.EscapePending());
  Feed({0x03});
  ASSERT_EQ(1u, log.frames.size());
  EXPECT_THAT(log.frames[0], ElementsAre(0x61, 0x00, 0x61, 0x9F));
}

TEST_F(FrameAssemblerTest, SeveralFramesInOneChunkComeInOrder) {
  Feed(testing::Concat(testing::WireFrame({0x51, 0x00, 0x01}), testing::WireFrame({0x61, 0x9F})));
  ASSERT_EQ(2u, log.frames.size());
  EXPECT_EQ(testing::StoredFrame({0x51, 0x00, 0x01}), log.frames[0]);
  EXPECT_EQ(testing::StoredFrame({0x61, 0x9F}), log.frames[1]);
}

TEST_F(FrameAssemblerTest, AFrameFedByteByByteMatchesTheWholeChunk) {
  const Bytes body{0x43, 0x9F, 0x00, 0x9F, 0x10, 0x01, 0x20, 0x02, 0x30, 0x03};
  for (std::uint8_t b : testing::WireFrame(body, 0, 0x9F)) Feed({b});
  ASSERT_EQ(1u, log.frames.size());
  EXPECT_EQ(testing::StoredFrame(body), log.frames[0]);
}

TEST_F(FrameAssemblerTest, StartMarkerDiscardsWhatCameBefore) {
  Feed({0x01, 0x02, 0x03, 0x9F, 0x02, 0x51, 0x00, 0x01, 0x50, 0x9F, 0x03});
  ASSERT_EQ(1u, log.frames.size());
  EXPECT_THAT(log.frames[0], ElementsAre(0x51, 0x00, 0x01, 0x50, 0x9F));
}

TEST_F(FrameAssemblerTest, EndMarkerWithoutStartDeliversTheBytesSinceTheLastEnd) {
  Feed({0x9F, 0x02, 0x61, 0x00, 0x61, 0x9F, 0x03, 0x61, 0x01, 0x60, 0x9F, 0x03});
  ASSERT_EQ(2u, log.frames.size());
  EXPECT_THAT(log.frames[1], ElementsAre(0x61, 0x01, 0x60, 0x9F));
}

TEST_F(FrameAssemblerTest, EmptyFrameDeliversOnlyTheMarkerByte) {
  Feed({0x9F, 0x02, 0x9F, 0x03});
  ASSERT_EQ(1u, log.frames.size());
  EXPECT_THAT(log.frames[0], ElementsAre(0x9F));
}

TEST_F(FrameAssemblerTest, OverlongFrameWrapsInsideTheBuffer) {
  // 1030 body bytes and the end marker's 0x9F: the write position passes 1023, goes back to 0
  // and stops at 1031 - 1024 = 7. The delivered bytes are the last ones written there.
  Bytes chunk{0x9F, 0x02};
  for (int i = 0; i < 1030; ++i) chunk.push_back(static_cast<std::uint8_t>(i % 0x80));
  chunk.push_back(0x9F);
  chunk.push_back(0x03);
  Feed(chunk);
  ASSERT_EQ(1u, log.frames.size());
  Bytes expected;
  for (int i = 1024; i < 1030; ++i) expected.push_back(static_cast<std::uint8_t>(i % 0x80));
  expected.push_back(0x9F);
  EXPECT_EQ(expected, log.frames[0]);
  EXPECT_EQ(0, assembler.FrameLength());
}

TEST_F(FrameAssemblerTest, WritePositionWrapsExactlyAtTheBufferSize) {
  Bytes chunk{0x9F, 0x02};
  chunk.resize(2 + FrameAssembler::BufferSize - 1, 0x11);
  Feed(chunk);
  EXPECT_EQ(FrameAssembler::BufferSize - 1, assembler.FrameLength());
  Feed({0x22});
  EXPECT_EQ(0, assembler.FrameLength());
  Feed({0x33, 0x9F, 0x03});
  ASSERT_EQ(1u, log.frames.size());
  EXPECT_THAT(log.frames[0], ElementsAre(0x33, 0x9F));
}

TEST_F(FrameAssemblerTest, EveryFixedFrameComesOutWithAMatchingChecksum) {
  const std::vector<Bytes> fixed{
      {std::begin(Step1Frame), std::end(Step1Frame)},
      {std::begin(Step21Frame), std::end(Step21Frame)},
      {std::begin(Step22Frame), std::end(Step22Frame)},
      {std::begin(KeepAliveReplyFrame), std::end(KeepAliveReplyFrame)},
      {std::begin(Step3Frame), std::end(Step3Frame)},
      {std::begin(LongPressFrame), std::end(LongPressFrame)},
  };
  for (const Bytes& frame : fixed) {
    log.frames.clear();
    Feed(frame);
    ASSERT_EQ(1u, log.frames.size());
    const Bytes& stored = log.frames[0];
    ASSERT_EQ(frame.size() - 3, stored.size());
    const Bytes body(stored.begin(), stored.end() - 2);
    EXPECT_EQ(testing::XorOf(body), stored[stored.size() - 2]);
    EXPECT_EQ(testing::PlainFrame(body), frame) << "the table's bytes are the frame's own layout";
  }
}

TEST_F(FrameAssemblerTest, ResetForgetsAHalfFrameAndAPendingEscape) {
  Feed({0x9F, 0x02, 0x61, 0x00, 0x9F});
  assembler.Reset();
  EXPECT_EQ(0, assembler.FrameLength());
  EXPECT_FALSE(assembler.EscapePending());
  Feed({0x03, 0x61, 0x01, 0x60, 0x9F, 0x03});  // the 0x03 is now a plain byte
  ASSERT_EQ(1u, log.frames.size());
  EXPECT_THAT(log.frames[0], ElementsAre(0x03, 0x61, 0x01, 0x60, 0x9F));
}

}  // namespace
}  // namespace tavrel
