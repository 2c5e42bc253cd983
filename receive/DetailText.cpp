#include "receive/DetailText.h"

#include <cstdint>
#include <cstdio>

#include "base/Texts.h"

namespace tavrel {

namespace {

int U16(int value) { return static_cast<std::uint16_t>(value); }
}  // namespace

std::string_view FormatDetailText(const ButtonState& buttons, const TouchReport& touch, const VehicleFix& fix,
                                  DetailTextBuffer& buffer) {
  int n = std::snprintf(buffer.data(), buffer.size(), TextFormat(TextId::DetailFormat), buttons.home, buttons.menu,
                        buttons.back, buttons.last, U16(touch.durationMs) / 1000, U16(touch.pointCount), U16(touch.x1),
                        U16(touch.y1), U16(touch.x2), U16(touch.y2), fix.latitude, fix.longitude, fix.altitude,
                        fix.bearing, fix.sendReady, fix.validityFlags, fix.modeFlags);
  if (n < 0) return {};
  return {buffer.data(), static_cast<std::size_t>(n) < buffer.size() ? static_cast<std::size_t>(n) : buffer.size() - 1};
}

}  // namespace tavrel
