#pragma once
#include <cstdint>
#include <vector>

namespace tavrel::sim {

// Bodies (command byte first) of the car unit's touch, button and media commands.

inline constexpr std::uint16_t NoCoordinate = 0xFFFF;

struct TouchPoint {
  std::uint16_t x = NoCoordinate;  // touch units: 32768 across the screen
  std::uint16_t y = NoCoordinate;
};

// Short form (body length 10): one point.
std::vector<std::uint8_t> TouchShort(std::uint8_t pointCount, std::uint16_t durationMs, TouchPoint first);
// Long form (body length 15): two points.
std::vector<std::uint8_t> TouchLong(std::uint8_t pointCount, std::uint16_t durationMs, TouchPoint first,
                                    TouchPoint second);

enum class Button : std::uint8_t { Home, Menu, Back };
inline constexpr std::uint8_t ButtonPressed = 1;
inline constexpr std::uint8_t ButtonHeld = 2;
inline constexpr std::uint8_t ButtonReleased = 0xFF;

// Home: 41 00 state (body length 3); menu and back: 41 02 which state (body length 4).
std::vector<std::uint8_t> ButtonReport(Button button, std::uint8_t state);

// 51 00 code: 0 play/pause, 3 next, 4 previous.
std::vector<std::uint8_t> MediaReport(std::uint8_t code);

std::vector<std::uint8_t> KeepAliveRequest(std::uint8_t data = 0x00);

}  // namespace tavrel::sim
