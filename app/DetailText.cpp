#include "app/DetailText.h"

#include <cstdint>
#include <cstdio>

namespace tavrel {

namespace {
constexpr char DetailFormat[] =
    "BUTTON: home:%02X menu:%02X back:%02X last:%02X\r\n\r\n"
    "TOUCH:  持続= %d秒  点数= %d\r\n"
    "        (%5d, %5d) - (%5d, %5d)\r\n\r\n"
    "GPS:\r\n"
    "    Latitude:\t%lf\r\n"
    "    Longitude:\t%lf\r\n"
    "    Alititude:\t%lf\r\n"
    "    Bearing:\t%lf\r\n"
    "    Flags:\t%d %02X %02X\r\n";

int U16(int value) { return static_cast<std::uint16_t>(value); }
}  // namespace

std::string FormatDetailText(const ButtonState& buttons, const TouchReport& touch,
                             const VehicleFix& fix) {
  // Large enough for any value: a double with six decimals is at most about 320 characters.
  char buffer[2048];
  int n = std::snprintf(buffer, sizeof buffer, DetailFormat, buttons.home, buttons.menu,
                        buttons.back, buttons.last, U16(touch.durationMs) / 1000,
                        U16(touch.pointCount), U16(touch.x1), U16(touch.y1), U16(touch.x2),
                        U16(touch.y2), fix.latitude, fix.longitude, fix.altitude, fix.bearing,
                        fix.sendReady, fix.validityFlags, fix.modeFlags);
  if (n < 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

}  // namespace tavrel
