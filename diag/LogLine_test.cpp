#include "diag/LogLine.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(LogLine, StartsWithTheLocalTimeToTheMillisecond) {
  EXPECT_EQ(FormatLogLine({2026, 12, 15, 6, 39, 18, 123}, "event"), "2026-12-15 06:39:18.123 event\r\n");
  EXPECT_EQ(FormatLogLine({2027, 1, 2, 0, 0, 5, 7}, "x"), "2027-01-02 00:00:05.007 x\r\n");
}

TEST(LogLine, EachEventStaysOnItsOwnLine) {
  struct Case {
    const char* text;
    const char* logged;
  } cases[] = {
      {"rfcomm ホスト:\t待機中", "rfcomm ホスト:\t待機中"},  // tabs stay
      {"linkLine:  ", "linkLine:  "},                        // blanks without a break stay
      {"\nAfter Accept\n", "After Accept"},
      {"Local Bluetooth device is 0011aabbccdd \nServer channel = 5\n",
       "Local Bluetooth device is 0011aabbccdd Server channel = 5"},
      {"a\r\n\r\nb", "a b"},
      {"a\rb", "a b"},
      {"bell\x07 and \x7f", "bell? and ?"},
      {"\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatLogLine({2026, 12, 15, 6, 39, 18, 123}, c.text),
              std::string("2026-12-15 06:39:18.123 ") + c.logged + "\r\n");
  }
}

}  // namespace
}  // namespace tavrel
