#include "tools/carunit-sim/InputPayloads.h"

namespace tavrel::sim {

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
}  // namespace

std::vector<std::uint8_t> TouchShort(std::uint8_t pointCount, std::uint16_t durationMs, TouchPoint first) {
  std::vector<std::uint8_t> body{0x43, 0x00};
  Put16(body, durationMs);
  body.push_back(pointCount);
  body.push_back(0x00);
  Put16(body, first.x);
  Put16(body, first.y);
  return body;
}

std::vector<std::uint8_t> TouchLong(std::uint8_t pointCount, std::uint16_t durationMs, TouchPoint first,
                                    TouchPoint second) {
  std::vector<std::uint8_t> body = TouchShort(pointCount, durationMs, first);
  body.push_back(0x00);
  Put16(body, second.x);
  Put16(body, second.y);
  return body;
}

std::vector<std::uint8_t> ButtonReport(Button button, std::uint8_t state) {
  switch (button) {
    case Button::Home: return {0x41, 0x00, state};
    case Button::Menu: return {0x41, 0x02, 0x01, state};
    case Button::Back: return {0x41, 0x02, 0x02, state};
  }
  return {};
}

std::vector<std::uint8_t> MediaReport(std::uint8_t code) { return {0x51, 0x00, code}; }

std::vector<std::uint8_t> KeepAliveRequest(std::uint8_t data) { return {0x61, data}; }

}  // namespace tavrel::sim
