#pragma once
// Helpers for tests that play the car unit's side of a link: frames as the car unit would
// put them on the wire (CarUnitFrames.h), and bounded reads and writes on a real socket.
#include <chrono>
#include <cstdint>
#include <vector>

#include "base/Socket.h"
#include "link/testing/CarUnitFrames.h"

namespace tavrel::testing {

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
