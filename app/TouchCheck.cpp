#include "app/TouchCheck.h"

namespace tavrel {
namespace {

constexpr std::int64_t TouchUnitsPerScreen = 32768;

}  // namespace

ClientPoint InjectedToClient(ScreenPoint injected, const MonitorRect& monitor) {
  return {injected.x - monitor.left, injected.y - monitor.top};
}

ClientPoint ReportedToClient(TouchUnits reported, std::int32_t clientWidth, std::int32_t clientHeight) {
  return {static_cast<std::int32_t>(reported.u * std::int64_t{clientWidth} / TouchUnitsPerScreen),
          static_cast<std::int32_t>(reported.v * std::int64_t{clientHeight} / TouchUnitsPerScreen)};
}

bool TouchRing::Add(const TouchSeen& touch) {
  std::lock_guard<std::mutex> hold(lock_);
  touches_[next_] = touch;
  next_ = (next_ + 1) % Capacity;
  if (size_ < Capacity) ++size_;
  ++seen_;
  if (!touch.delivered) ++undelivered_;
  const bool tell = !unread_;
  unread_ = true;
  return tell;
}

TouchRing::Snapshot TouchRing::Read() {
  std::lock_guard<std::mutex> hold(lock_);
  Snapshot snapshot;
  const int oldest = (next_ - size_ + Capacity) % Capacity;
  for (int i = 0; i < size_; ++i) snapshot.touches[i] = touches_[(oldest + i) % Capacity];
  snapshot.size = size_;
  snapshot.seen = seen_;
  snapshot.undelivered = undelivered_;
  unread_ = false;
  return snapshot;
}

}  // namespace tavrel
