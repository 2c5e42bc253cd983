#pragma once
#include <cstdint>

namespace tavrel {

// The only frames the PC ever sends, byte for byte; each is sent whole and its length is its
// sizeof. None holds a 0x9F between its markers, so nothing here is ever escaped.
// Layout: 9F 02, command, data, checksum (XOR of command and data), 9F 03.

// Handshake step 1.
inline constexpr std::uint8_t Step1Frame[] = {0x9F, 0x02, 0x00, 0x00, 0x00, 0x9F, 0x03};
// Handshake step 21.
inline constexpr std::uint8_t Step21Frame[] = {0x9F, 0x02, 0x00, 0x01, 0x01, 0x00, 0x9F, 0x03};
// Handshake step 22.
inline constexpr std::uint8_t Step22Frame[] = {0x9F, 0x02, 0x06, 0x01, 0x07, 0x9F, 0x03};
// First frame of handshake step 3, and the answer to every keep-alive request.
inline constexpr std::uint8_t KeepAliveReplyFrame[] = {0x9F, 0x02, 0x63, 0x20, 0x03, 0x00, 0x40, 0x9F, 0x03};
// Second frame of handshake step 3.
inline constexpr std::uint8_t Step3Frame[] = {0x9F, 0x02, 0x06, 0x00, 0x06, 0x9F, 0x03};
// The answer to a long hold of the back button.
inline constexpr std::uint8_t LongPressFrame[] = {0x9F, 0x02, 0x52, 0x00, 0x00, 0x52, 0x9F, 0x03};

}  // namespace tavrel
