#pragma once
// What the touch check window shows, apart from the drawing: where a touch lands in the window,
// the recent touches, and when the check ends by itself.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/Ticks.h"
#include "input/MonitorRect.h"
#include "input/ScreenPoint.h"
#include "input/TouchWatch.h"

namespace tavrel {

// The monitor touches are injected on now.
struct TouchTarget {
  MonitorRect rect;
  std::string device;    // UTF-8; empty while there is none
  int scalePercent = 0;  // 96 DPI is 100; 0 where it cannot be told
};

// What the touch check takes from the link side (the program's LinkWiring).
class TouchCheckLink {
 public:
  virtual ~TouchCheckLink() = default;
  virtual TouchTarget TouchTargetInUse() = 0;
  // Sets the watch on injected touches, or clears it with nullptr; returns once a cleared
  // watch is called no more.
  virtual void SetTouchWatch(TouchWatch* watch) = 0;
  // The program's tick, by which the idle end is measured.
  virtual const Ticks& CheckTicks() = 0;
};

// A position in the check window's client area.
struct ClientPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const ClientPoint&) const = default;
};

// The window covers the target's monitor exactly: an injected pixel less the monitor's origin.
ClientPoint InjectedToClient(ScreenPoint injected, const MonitorRect& monitor);
// Where the car unit put the touch on its screen, which the window stands for: u/32768 of the
// client width, v/32768 of its height.
ClientPoint ReportedToClient(TouchUnits reported, std::int32_t clientWidth, std::int32_t clientHeight);

// The check ends after this many ticks without a touch (60 s in the product).
inline constexpr int TouchCheckIdleTicks = 60;

// The idle rule, fed with a millisecond clock that only goes forward.
class IdleEnd {
 public:
  IdleEnd(std::int64_t limitMs, std::int64_t nowMs) : limitMs_(limitMs), lastMs_(nowMs) {}
  void Touched(std::int64_t nowMs) { lastMs_ = nowMs; }
  bool Over(std::int64_t nowMs) const { return nowMs - lastMs_ >= limitMs_; }

 private:
  std::int64_t limitMs_;
  std::int64_t lastMs_;
};

// The recent touches, the oldest overwritten, with counts of everything seen. The connection
// worker adds, the user-interface thread reads; neither waits long for the other, and nothing
// is allocated.
class TouchRing {
 public:
  static constexpr int Capacity = 32;

  struct Snapshot {
    std::array<TouchSeen, Capacity> touches;  // oldest first
    int size = 0;
    std::int64_t seen = 0;         // every touch added so far
    std::int64_t undelivered = 0;  // of them, those the injection call failed
  };

  // True when the reader has read everything before this one: it is then to be told once.
  bool Add(const TouchSeen& touch);
  Snapshot Read();

 private:
  std::mutex lock_;
  std::array<TouchSeen, Capacity> touches_;
  int next_ = 0;
  int size_ = 0;
  std::int64_t seen_ = 0;
  std::int64_t undelivered_ = 0;
  bool unread_ = false;
};

}  // namespace tavrel
