#pragma once
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace tavrel::sim {

// Cuts the host's byte stream into frames. Keeps each frame's wire bytes as they arrived
// (markers and any escapes included), because the host is judged by exactly what it sent.
// Bytes outside a frame are kept too and handed out as a frame of their own, so that no
// stray byte goes unreported.
class FrameReader {
 public:
  void Feed(std::span<const std::uint8_t> bytes);
  bool HasFrame() const { return !ready_.empty(); }
  std::vector<std::uint8_t> TakeFrame();
  // Bytes of an unfinished frame (or stray bytes) still held.
  const std::vector<std::uint8_t>& Pending() const { return current_; }

 private:
  void Finish();

  std::vector<std::uint8_t> current_;
  std::deque<std::vector<std::uint8_t>> ready_;
  bool escapePending_ = false;
};

}  // namespace tavrel::sim
