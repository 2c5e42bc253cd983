#include "receive/DetailText.h"

#include <cfloat>
#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

std::string Format(const ButtonState& buttons, const TouchReport& touch, const VehicleFix& fix) {
  DetailTextBuffer buffer;
  return std::string(FormatDetailText(buttons, touch, fix, buffer));
}

std::string Expected(const char* buttons, const char* touchLine, const char* points, const char* gps) {
  return std::string("BUTTON: ") + buttons + "\r\n\r\nTOUCH:  " + touchLine + "\r\n        " + points +
         "\r\n\r\nGPS:\r\n" + gps;
}

TEST(DetailText, BeforeAnyTouchShowsNoPointsAndNoCoordinates) {
  ButtonState buttons;
  buttons.home = 0x01;
  TouchReport touch;
  VehicleFix fix;
  EXPECT_EQ(Format(buttons, touch, fix),
            Expected("home:01 menu:00 back:00 last:00", "持続= 0秒  点数= 0", "(65535, 65535) - (65535, 65535)",
                     "    Latitude:\t0.000000\r\n"
                     "    Longitude:\t0.000000\r\n"
                     "    Alititude:\t0.000000\r\n"
                     "    Bearing:\t0.000000\r\n"
                     "    Flags:\t0 00 00\r\n"));
}

TEST(DetailText, EveryFieldInItsPlace) {
  ButtonState buttons{0xFF, 0x0A, 0x02, 0xB0};  // last, home, menu, back
  TouchReport touch;
  touch.pointCount = -1;  // a point count byte of 0xFF
  touch.durationMs = 2500;
  touch.x1 = 7;
  touch.y1 = 32767;
  touch.x2 = 65535;
  touch.y2 = 12345;
  VehicleFix fix;
  fix.latitude = 35.6812345678;
  fix.longitude = -139.7671;
  fix.altitude = 40.25;
  fix.bearing = 360;
  fix.sendReady = 1;
  fix.validityFlags = 0x0B;
  fix.modeFlags = 0xA0;
  EXPECT_EQ(Format(buttons, touch, fix),
            Expected("home:0A menu:02 back:B0 last:FF", "持続= 2秒  点数= 65535", "(    7, 32767) - (65535, 12345)",
                     "    Latitude:\t35.681235\r\n"
                     "    Longitude:\t-139.767100\r\n"
                     "    Alititude:\t40.250000\r\n"
                     "    Bearing:\t360.000000\r\n"
                     "    Flags:\t1 0B A0\r\n"));
}

TEST(DetailText, DurationIsWholeSecondsRoundedDown) {
  struct Case {
    std::uint16_t ms;
    const char* shown;
  } cases[] = {{999, "持続= 0秒"}, {1000, "持続= 1秒"}, {2500, "持続= 2秒"}, {65535, "持続= 65秒"}};
  for (const Case& c : cases) {
    TouchReport touch;
    touch.durationMs = c.ms;
    EXPECT_NE(Format({}, touch, {}).find(c.shown), std::string::npos) << c.ms;
  }
}

TEST(DetailText, HugeValuesAreNotCut) {
  VehicleFix fix;
  fix.latitude = fix.longitude = fix.altitude = fix.bearing = -1.0e308;
  std::string text = Format({}, {}, fix);
  EXPECT_GT(text.size(), 1200u);
  EXPECT_TRUE(text.ends_with("    Flags:\t0 00 00\r\n"));
}

// The widest value of every field at once still fits the fixed buffer whole.
TEST(DetailText, TheLongestTextFitsItsBuffer) {
  ButtonState buttons{0xFF, 0xFF, 0xFF, 0xFF};
  TouchReport touch;
  touch.pointCount = -1;
  touch.durationMs = 65535;
  VehicleFix fix;
  fix.latitude = fix.longitude = fix.altitude = fix.bearing = -DBL_MAX;
  fix.sendReady = INT_MIN;
  fix.validityFlags = fix.modeFlags = 0xFF;
  std::string text = Format(buttons, touch, fix);
  EXPECT_LT(text.size(), DetailTextCapacity);
  EXPECT_TRUE(text.ends_with("    Flags:\t-2147483648 FF FF\r\n"));
}

}  // namespace
}  // namespace tavrel
