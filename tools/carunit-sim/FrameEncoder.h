#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::sim {

inline constexpr std::uint8_t Marker = 0x9F;
// What the simulator sends after an escaped 0x9F: the receiver drops any byte other than
// 0x02 and 0x03 there, and a second 0x9F reads naturally in a hex dump.
inline constexpr std::uint8_t EscapeFiller = 0x9F;

// One frame as the simulator puts it on the wire (testing::WireFrame): 9F 02, body,
// checksum, 9F 03, with every 0x9F in body and checksum followed by EscapeFiller. A corrupt
// checksum is the right one with its lowest bit flipped. The handshake replies go unescaped
// (testing::PlainFrame).
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> body, bool corruptChecksum = false);

// "9F 02 63 ..." (upper-case, one blank between bytes).
std::string HexBytes(std::span<const std::uint8_t> bytes);

// The name the log gives a frame the simulator sends, by its command byte.
std::string CommandName(std::uint8_t command);

}  // namespace tavrel::sim
