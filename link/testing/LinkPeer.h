#pragma once
// Helpers for tests that play the car unit's side of a link: frames as the car unit would
// put them on the wire, and bounded reads and writes on a real socket.
#include <chrono>
#include <cstdint>
#include <vector>

#include "base/Socket.h"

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

// Reads until n bytes have come, the peer has closed, or timeoutMs has passed; returns what came.
inline Bytes ReadExactly(SocketHandle s, int n, int timeoutMs = 10000) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Bytes out(static_cast<std::size_t>(n));
  int got = 0;
  while (got < n && Clock::now() < deadline) {
    if (WaitReadable(s, 50) != 1) continue;
    const int r = RecvOnce(s, out.data() + got, n - got);
    if (r <= 0) break;
    got += r;
  }
  out.resize(static_cast<std::size_t>(got));
  return out;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  for (auto x : b) a.push_back(x);
  return a;
}

inline bool SendAll(SocketHandle s, const Bytes& bytes) {
  return SendOnce(s, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

// True when nothing arrives within waitMs.
inline bool NothingArrives(SocketHandle s, int waitMs) { return WaitReadable(s, waitMs) == 0; }

}  // namespace tavrel::testing
