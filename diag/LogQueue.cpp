#include "diag/LogQueue.h"

#include <cstring>

#include "base/Utf8.h"

namespace tavrel {

LogQueue::LogQueue() {
  for (std::size_t i = 0; i < SlotCount; ++i) slots_[i].sequence.store(i, std::memory_order_relaxed);
}

bool LogQueue::TryPush(std::int64_t timeMs, int channel, std::string_view text) {
  std::size_t position = pushPosition_.load(std::memory_order_relaxed);
  for (;;) {
    Slot& slot = slots_[position % SlotCount];
    std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
    auto lag = static_cast<std::ptrdiff_t>(sequence - position);
    if (lag == 0) {
      if (pushPosition_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
        std::size_t length = CutAtCharacter(text, LogEntry::TextCapacity).size();
        slot.entry.timeMs = timeMs;
        slot.entry.channel = static_cast<std::uint16_t>(channel);
        slot.entry.length = static_cast<std::uint16_t>(length);
        std::memcpy(slot.entry.text, text.data(), length);
        slot.sequence.store(position + 1, std::memory_order_release);
        return true;
      }
    } else if (lag < 0) {
      return false;  // the slot still holds a line from one round ago: full
    } else {
      position = pushPosition_.load(std::memory_order_relaxed);
    }
  }
}

bool LogQueue::TryPop(LogEntry& entry) {
  Slot& slot = slots_[popPosition_ % SlotCount];
  if (slot.sequence.load(std::memory_order_acquire) != popPosition_ + 1) return false;
  entry.timeMs = slot.entry.timeMs;
  entry.channel = slot.entry.channel;
  entry.length = slot.entry.length;
  std::memcpy(entry.text, slot.entry.text, slot.entry.length);
  slot.sequence.store(popPosition_ + SlotCount, std::memory_order_release);
  ++popPosition_;
  return true;
}

}  // namespace tavrel
