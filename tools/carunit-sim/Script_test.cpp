#include "tools/carunit-sim/Script.h"

#include <gtest/gtest.h>

namespace tavrel::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ScriptTest, ParsesFramesMarkersWaitsAndComments) {
  const char* text =
      "\xEF\xBB\xBF# a keep-alive, answered\r\n"
      "61 00 expect=KeepAliveReplyFrame\r\n"
      "\n"
      "   # indented comment\n"
      "6100 delay=250 split   # hex runs, a delay and a split in the middle\n"
      "61,9f delay=2s split=4 corrupt expect=none\n"
      "wait 150ms\n"
      "41 02 02 02 repeat=3 delay=20\n"
      "43 00 00 00 01 00 40 00 40 00\tcorrupt-checksum";
  std::vector<Step> steps;
  std::string error;
  ASSERT_TRUE(ParseScript(text, steps, error)) << error;
  ASSERT_EQ(8u, steps.size());

  EXPECT_EQ(StepKind::Frame, steps[0].kind);
  EXPECT_EQ((Bytes{0x61, 0x00}), steps[0].body);
  EXPECT_EQ("KeepAliveReplyFrame", steps[0].expect);
  EXPECT_EQ(2, steps[0].line);

  EXPECT_EQ((Bytes{0x61, 0x00}), steps[1].body);
  EXPECT_EQ(250, steps[1].delayMs);
  EXPECT_EQ(-1, steps[1].splitAt);
  EXPECT_TRUE(steps[1].expect.empty());
  EXPECT_FALSE(steps[1].expectNoReply);

  EXPECT_EQ((Bytes{0x61, 0x9F}), steps[2].body);
  EXPECT_EQ(2000, steps[2].delayMs);
  EXPECT_EQ(4, steps[2].splitAt);
  EXPECT_TRUE(steps[2].corruptChecksum);
  EXPECT_TRUE(steps[2].expectNoReply);

  EXPECT_EQ(StepKind::Wait, steps[3].kind);
  EXPECT_EQ(150, steps[3].delayMs);

  for (int i = 4; i < 7; ++i) {
    EXPECT_EQ((Bytes{0x41, 0x02, 0x02, 0x02}), steps[i].body);
    EXPECT_EQ(20, steps[i].delayMs);
    EXPECT_EQ(8, steps[i].line);
  }
  EXPECT_EQ(10u, steps[7].body.size());
  EXPECT_TRUE(steps[7].corruptChecksum);
}

TEST(ScriptTest, EmptyAndCommentOnlyScriptsHaveNoSteps) {
  for (const char* text : {"", "\n\n", "# nothing\n  # at all"}) {
    std::vector<Step> steps;
    std::string error;
    EXPECT_TRUE(ParseScript(text, steps, error)) << error;
    EXPECT_TRUE(steps.empty());
  }
}

TEST(ScriptTest, ReportsTheFirstBadLineAndKeepsNoSteps) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"61 0G", "line 1: not a hex byte or marker: '0G'"},
      {"61 000", "line 1: not a hex byte or marker: '000'"},
      {"61 00\n\n61 00 bogus", "line 3: not a hex byte or marker: 'bogus'"},
      {"delay=10", "line 1: no command byte"},
      {"61 00 delay=-5", "line 1: bad delay '-5' (milliseconds, or with ms or s)"},
      {"61 00 delay=1x", "line 1: bad delay '1x' (milliseconds, or with ms or s)"},
      {"61 00 delay=", "line 1: bad delay '' (milliseconds, or with ms or s)"},
      {"61 00 split=0", "line 1: bad split '0' (a byte count from 1)"},
      {"61 00 split=7", "line 1: split=7 leaves nothing for the second write"},
      {"61 00 expect=Step9Frame", "line 1: expect needs a host frame name or none, not 'Step9Frame'"},
      {"61 00 expect=none expect=KeepAliveReplyFrame", "line 1: expect given twice"},
      {"61 00 repeat=0", "line 1: bad repeat '0'"},
      {"61 00 split 01", "line 1: bytes after a marker: '01'"},
      {"wait", "line 1: wait takes one delay (e.g. wait 500ms)"},
      {"wait 5 6", "line 1: wait takes one delay (e.g. wait 500ms)"},
  };
  for (auto& c : cases) {
    std::vector<Step> steps{Step{}};
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, steps, error)) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
    EXPECT_EQ(1u, steps.size()) << "steps are left as they were";
  }
}

TEST(ScriptTest, AcceptsTheLongestBodyAndRejectsOneByteMore) {
  std::string longest = "31", tooLong = "31";
  for (int i = 1; i < 4096; ++i) longest += " 00";
  tooLong = longest + " 00";
  std::vector<Step> steps;
  std::string error;
  EXPECT_TRUE(ParseScript(longest, steps, error)) << error;
  EXPECT_FALSE(ParseScript(tooLong, steps, error));
  EXPECT_EQ("line 1: more than 4096 body bytes", error);
}

}  // namespace
}  // namespace tavrel::sim
