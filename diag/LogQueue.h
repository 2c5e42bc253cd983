#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrel {

// One queued line: when it happened, its channel and its text.
struct LogEntry {
  static constexpr std::size_t TextCapacity = 488;
  std::int64_t timeMs = 0;  // milliseconds since 1970-01-01 UTC
  std::uint16_t channel = 0;
  std::uint16_t length = 0;
  char text[TextCapacity];

  std::string_view Text() const { return {text, length}; }
};

// A fixed ring of line slots (256 of 512 bytes) that any thread fills and one thread drains.
// Filling takes no lock and never waits or allocates: a writer claims a slot by advancing the
// write position, copies its line in and publishes it through the slot's sequence number; a
// full ring refuses the line at once. A writer ended by force between claiming and publishing
// leaves a slot that would hold up every line behind it: the drainer may pass over it, and a
// writer that publishes after that is refused.
class LogQueue {
 public:
  static constexpr std::size_t SlotCount = 256;

  LogQueue();
  LogQueue(const LogQueue&) = delete;
  LogQueue& operator=(const LogQueue&) = delete;

  // Any thread. The text is cut to TextCapacity at a character boundary. False when full, or
  // when the drainer passed over the slot before it was filled.
  bool TryPush(std::int64_t timeMs, int channel, std::string_view text) {
    std::size_t position;
    return Claim(position) && Publish(position, timeMs, channel, text);
  }
  // TryPush in its two steps: the slot at position taken (false when full), then filled.
  bool Claim(std::size_t& position);
  bool Publish(std::size_t position, std::int64_t timeMs, int channel, std::string_view text);

  // The draining thread only: the oldest published line, false when there is none.
  bool TryPop(LogEntry& entry);
  // The draining thread only: the position of the oldest slot, and whether a writer has claimed
  // it without publishing it yet.
  std::size_t HeadPosition() const { return popPosition_; }
  bool HeadClaimed() const;
  // The draining thread only: passes over the oldest slot while it is still claimed and unfilled.
  bool SkipHead();

 private:
  struct alignas(64) Slot {
    std::atomic<std::size_t> sequence;
    LogEntry entry;
  };

  Slot slots_[SlotCount];
  alignas(64) std::atomic<std::size_t> pushPosition_{0};
  alignas(64) std::size_t popPosition_ = 0;
};

}  // namespace tavrel
