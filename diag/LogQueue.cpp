#include "diag/LogQueue.h"

#include <cstring>

#include "base/Utf8.h"

namespace tavrel {

LogQueue::LogQueue() {
  for (std::size_t i = 0; i < SlotCount; ++i) slots_[i].sequence.store(i, std::memory_order_relaxed);
}

bool LogQueue::Claim(std::size_t& position) {
  position = pushPosition_.load(std::memory_order_relaxed);
  for (;;) {
    Slot& slot = slots_[position % SlotCount];
    std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
    auto lag = static_cast<std::ptrdiff_t>(sequence - position);
    if (lag == 0) {
      if (pushPosition_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) return true;
    } else if (lag < 0) {
      return false;  // the slot still holds a line from one round ago: full
    } else {
      position = pushPosition_.load(std::memory_order_relaxed);
    }
  }
}

bool LogQueue::Publish(std::size_t position, std::int64_t timeMs, int channel, std::string_view text) {
  Slot& slot = slots_[position % SlotCount];
  std::size_t length = CutAtCharacter(text, LogEntry::TextCapacity).size();
  // A writer that publishes more than a second late may copy into a slot that a writer of the
  // next round has taken meanwhile; that line may then come out garbled, never longer than a slot.
  slot.entry.timeMs = timeMs;
  slot.entry.channel = static_cast<std::uint16_t>(channel);
  slot.entry.length = static_cast<std::uint16_t>(length);
  std::memcpy(slot.entry.text, text.data(), length);
  std::size_t claimed = position;
  return slot.sequence.compare_exchange_strong(claimed, position + 1, std::memory_order_release,
                                               std::memory_order_relaxed);
}

bool LogQueue::HeadClaimed() const {
  const Slot& slot = slots_[popPosition_ % SlotCount];
  return slot.sequence.load(std::memory_order_acquire) == popPosition_ &&
         pushPosition_.load(std::memory_order_relaxed) != popPosition_;
}

bool LogQueue::SkipHead() {
  Slot& slot = slots_[popPosition_ % SlotCount];
  std::size_t claimed = popPosition_;
  if (pushPosition_.load(std::memory_order_relaxed) == popPosition_ ||
      !slot.sequence.compare_exchange_strong(claimed, popPosition_ + SlotCount, std::memory_order_acq_rel)) {
    return false;
  }
  ++popPosition_;
  return true;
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
