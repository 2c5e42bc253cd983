#pragma once
// Frames as the car unit puts them on the wire, and as the host's assembler stores them: the
// one encoder of the car unit's side, for the tests, the soak and the car unit simulator.
#include <cstdint>
#include <vector>

namespace tavrel::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::uint8_t XorOf(const Bytes& body) {
  std::uint8_t sum = 0;
  for (auto b : body) sum ^= b;
  return sum;
}

// A handshake reply or any unescaped frame: 9F 02, body, checksum, 9F 03. `checksumFlip` is
// XORed into the checksum to spoil it.
inline Bytes PlainFrame(const Bytes& body, std::uint8_t checksumFlip = 0) {
  // Built byte by byte: GCC 12 warns falsely about a range insert here.
  Bytes out;
  out.reserve(body.size() + 5);
  out.push_back(0x9F);
  out.push_back(0x02);
  for (auto b : body) out.push_back(b);
  out.push_back(static_cast<std::uint8_t>(XorOf(body) ^ checksumFlip));
  out.push_back(0x9F);
  out.push_back(0x03);
  return out;
}

// A frame as the car unit sends it in the receive loop: every 0x9F of body and checksum is
// followed by `filler` (any byte but 0x02 and 0x03).
inline Bytes WireFrame(const Bytes& body, std::uint8_t checksumFlip = 0, std::uint8_t filler = 0x00) {
  Bytes out{0x9F, 0x02};
  auto put = [&](std::uint8_t b) {
    out.push_back(b);
    if (b == 0x9F) out.push_back(filler);
  };
  for (auto b : body) put(b);
  put(static_cast<std::uint8_t>(XorOf(body) ^ checksumFlip));
  out.push_back(0x9F);
  out.push_back(0x03);
  return out;
}

// What the assembler stores for a frame: body, checksum, the 0x9F of the end marker.
inline Bytes StoredFrame(const Bytes& body, std::uint8_t checksumFlip = 0) {
  Bytes out = body;
  out.push_back(static_cast<std::uint8_t>(XorOf(body) ^ checksumFlip));
  out.push_back(0x9F);
  return out;
}

}  // namespace tavrel::testing
