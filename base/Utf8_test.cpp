#include "base/Utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Texts cut at a capacity of 10 bytes: a sequence across the boundary goes whole, one that
// ends on it stays whole.
TEST(CutAtCharacter, CutsOnlyAtACharacterBoundary) {
  struct Case {
    const char* text;
    const char* kept;
  } cases[] = {
      {"0123456789", "0123456789"},
      {"0123456789X", "0123456789"},
      {"012345678\u00E9", "012345678"},           // 2 bytes at 9..10
      {"01234567\u00E9X", "01234567\u00E9"},      // 2 bytes ending at the boundary
      {"01234567\u3042", "01234567"},             // 3 bytes at 8..10
      {"012345678\u3042", "012345678"},           // 3 bytes at 9..11
      {"0123456\u3042X", "0123456\u3042"},        // 3 bytes ending at the boundary
      {"0123456\U0001F600", "0123456"},           // 4 bytes at 7..10
      {"01234567\U0001F600", "01234567"},         // 4 bytes at 8..11
      {"012345678\U0001F600", "012345678"},       // 4 bytes at 9..12
      {"012345\U0001F600X", "012345\U0001F600"},  // 4 bytes ending at the boundary
      {"\u3042\u3042\u3042\u3042", "\u3042\u3042\u3042"},
  };
  for (const Case& c : cases) EXPECT_EQ(CutAtCharacter(c.text, 10), c.kept) << c.text;
}

TEST(CutAtCharacter, NeverSplitsAUtf8Character) {
  struct Case {
    const char* text;
    std::size_t capacity;
    std::size_t kept;
  } cases[] = {
      {"abc", 5, 3},
      {"abc", 3, 3},
      {"abcd", 3, 3},
      {"aあ", 4, 4},  // a + three bytes: fits exactly
      {"aあ", 3, 1},  // the cut would fall inside あ
      {"aあ", 2, 1},
      {"ab\xF0\x9F\x9A\x97", 5, 2},  // a four-byte character cut after two of its bytes
      {"ab\xF0\x9F\x9A\x97", 6, 6},
      {"\xE3\x81\x82", 1, 0},  // nothing fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.capacity));
    EXPECT_EQ(CutAtCharacter(c.text, c.capacity).size(), c.kept);
  }
}

}  // namespace
}  // namespace tavrel
