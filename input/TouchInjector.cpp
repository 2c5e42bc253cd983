#include "input/TouchInjector.h"

#include <algorithm>
#include <thread>

#include "input/KeyInjector.h"

namespace tavrel {

namespace {

constexpr int TouchUnitsPerScreen = 32768;

bool Holds(const MonitorRect& monitor, ScreenPoint p) {
  return p.x >= monitor.left && p.x < monitor.right && p.y >= monitor.top && p.y < monitor.bottom;
}

std::uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// The product wraps like the signed 32-bit multiplication it stands for, instead of being
// undefined for an absurdly wide monitor.
std::int32_t Scale(std::int32_t size, int units) {
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(units));
  return product / TouchUnitsPerScreen;
}

}  // namespace

TouchInjector::TouchInjector(TouchOutput& output, MonitorLookup& monitors, KeyInjector& keys, TouchReport& report)
    : output_(output), monitors_(monitors), keys_(keys), report_(report) {}

void TouchInjector::InitInputInjection(void* dialogWindow, std::uint32_t menuChordCode, std::uint32_t backChordCode,
                                       std::optional<ScreenPoint> windowPosition) {
  keys_.SetChordCodes(menuChordCode, backChordCode);
  if (const auto monitor = monitors_.NearestMonitor(dialogWindow)) {
    SetTarget(monitor->rect);
    device_ = monitor->device;
  }
  if (windowPosition) {
    const std::vector<DisplayMonitor> now = monitors_.Monitors();
    if (std::none_of(now.begin(), now.end(), [&](const DisplayMonitor& m) { return Holds(m.rect, *windowPosition); }))
      homelessPosition_ = windowPosition;
  }
  contactCount_ = 0;
  contactsCancelled_ = false;
  output_.Initialize();
}

std::optional<DisplayMonitor> TouchInjector::FollowDisplays() {
  std::optional<DisplayMonitor> taken = RetakeTarget();
  // After the target: a worker that sees the contacts cancelled maps new ones with it.
  contactsCancelled_.store(true, std::memory_order_release);
  return taken;
}

std::optional<DisplayMonitor> TouchInjector::RetakeTarget() {
  const std::vector<DisplayMonitor> now = monitors_.Monitors();
  auto found = now.end();
  if (homelessPosition_) {
    found = std::find_if(now.begin(), now.end(),
                         [&](const DisplayMonitor& m) { return Holds(m.rect, *homelessPosition_); });
    if (found != now.end()) homelessPosition_.reset();
  }
  if (found == now.end() && !device_.empty())
    found = std::find_if(now.begin(), now.end(), [&](const DisplayMonitor& m) { return m.device == device_; });
  if (found == now.end()) return std::nullopt;

  const bool changed = found->device != device_ || found->rect.left != TargetLeft() || found->rect.top != TargetTop() ||
                       found->rect.right - found->rect.left != TargetWidth() ||
                       found->rect.bottom - found->rect.top != TargetHeight();
  SetTarget(found->rect);
  device_ = found->device;
  if (!changed) return std::nullopt;
  return *found;
}

// One writer, the user-interface thread: the count is odd while the two words change. Every
// access is sequentially consistent (no fences): a reader that saw the same even count before
// and after its two loads read one whole target.
void TouchInjector::SetTarget(const MonitorRect& monitor) {
  const std::uint32_t version = targetVersion_.load();
  targetVersion_.store(version + 1);
  targetOrigin_.store(Pair(monitor.left, monitor.top));
  targetSize_.store(Pair(monitor.right - monitor.left, monitor.bottom - monitor.top));
  targetVersion_.store(version + 2);
}

TouchInjector::Target TouchInjector::ReadTarget() const {
  for (;;) {
    const std::uint32_t before = targetVersion_.load();
    const std::uint64_t origin = targetOrigin_.load();
    const std::uint64_t size = targetSize_.load();
    if (before % 2 == 0 && targetVersion_.load() == before) return {High(origin), Low(origin), High(size), Low(size)};
  }
}

void TouchInjector::HandleTouchCommand(const std::uint8_t* body, int bodyLength) {
  if (bodyLength < 10) return;  // dispatch passes only 10 or 15
  report_.pointCount = static_cast<std::int16_t>(static_cast<std::int8_t>(body[4]));
  report_.durationMs = BigEndian16(body + 2);
  report_.x1 = BigEndian16(body + 6);
  report_.y1 = BigEndian16(body + 8);
  if (bodyLength >= 15 && report_.pointCount == 2) {
    report_.x2 = BigEndian16(body + 11);
    report_.y2 = BigEndian16(body + 13);
  }
  HandleTouchReport(static_cast<std::uint16_t>(report_.pointCount), report_.x1, report_.y1, report_.x2, report_.y2);
}

ScreenPoint TouchInjector::MapPoint(int u, int v) const {
  const Target target = ReadTarget();
  return {target.left + Scale(target.width, u), target.top + Scale(target.height, v)};
}

void TouchInjector::HandleTouchReport(int pointCount, int x1, int y1, int x2, int y2) {
  // After a display change the contacts Windows cancelled go down anew rather than move.
  if (contactsCancelled_.load(std::memory_order_acquire) && contactsCancelled_.exchange(false)) contactCount_ = 0;
  reported_[0] = {x1, y1};
  reported_[1] = {x2, y2};
  const bool onePoint = pointCount == 1 && x1 != static_cast<int>(NoCoordinate) && y1 != static_cast<int>(NoCoordinate);
  const bool twoPoints = pointCount == 2 && x1 != static_cast<int>(NoCoordinate) &&
                         y1 != static_cast<int>(NoCoordinate) && x2 != static_cast<int>(NoCoordinate) &&
                         y2 != static_cast<int>(NoCoordinate);

  if (onePoint) {
    const ScreenPoint p1 = MapPoint(x1, y1);
    if (contactCount_ == 0) {
      InjectContacts(1, PointerDown, p1, 0, {});
    } else if (contactCount_ == 1) {
      InjectContacts(1, PointerUpdate, p1, 0, {});
    } else {
      InjectContacts(2, PointerUpdate, p1, PointerUp, contact1_);
    }
    contact0_ = p1;
    contactCount_ = 1;
  } else if (twoPoints) {
    const ScreenPoint p1 = MapPoint(x1, y1);
    const ScreenPoint p2 = MapPoint(x2, y2);
    if (contactCount_ == 0) {
      InjectContacts(2, PointerDown, p1, PointerDown, p2);
      contact0_ = p1;
    } else if (contactCount_ == 1) {
      // The first finger is held where it was for this frame and stays there until the next
      // one moves it: an UP must repeat the position last injected.
      InjectContacts(2, PointerUpdate, contact0_, PointerDown, p2);
    } else {
      InjectContacts(2, PointerUpdate, p1, PointerUpdate, p2);
      contact0_ = p1;
    }
    contact1_ = p2;
    contactCount_ = 2;
  } else {
    ReleaseContacts();
  }
}

void TouchInjector::LiftContacts() {
  // Contacts Windows cancelled with a display change are up already.
  if (contactsCancelled_.load(std::memory_order_acquire) && contactsCancelled_.exchange(false)) contactCount_ = 0;
  ReleaseContacts();
}

void TouchInjector::ReleaseContacts() {
  if (contactCount_ == 1) {
    InjectContacts(1, PointerUp, contact0_, 0, {});
  } else if (contactCount_ == 2) {
    InjectContacts(2, PointerUp, contact0_, PointerUp, contact1_);
  }
  contactCount_ = 0;
}

bool TouchInjector::InjectContacts(int count, std::uint32_t flags0, ScreenPoint position0, std::uint32_t flags1,
                                   ScreenPoint position1) {
  const TouchContact contacts[2] = {{0, flags0, position0}, {1, flags1, position1}};
  const bool delivered = output_.Inject(count, contacts);
  if (watch_.load(std::memory_order_relaxed)) TellWatch(contacts, count, delivered);
  return delivered;
}

// Sequentially consistent both sides: either the worker sees the watch cleared, or SetWatch
// sees the worker's call counted and waits for it.
void TouchInjector::TellWatch(const TouchContact (&contacts)[2], int count, bool delivered) {
  watchCalls_.fetch_add(1);
  if (TouchWatch* watch = watch_.load()) {
    for (int i = 0; i < count && i < 2; ++i) {
      const TouchContact& c = contacts[i];
      TouchSeen seen{c.pointerId, c.flags, c.position, std::nullopt, delivered};
      if (c.flags != PointerUp) seen.reported = reported_[i];
      watch->Touched(seen);
    }
  }
  watchCalls_.fetch_sub(1);
}

void TouchInjector::SetWatch(TouchWatch* watch) {
  watch_.store(watch);
  // A watch's call only queues a touch: the wait is short, and never on this thread's work.
  while (watchCalls_.load() != 0) std::this_thread::yield();
}

}  // namespace tavrel
