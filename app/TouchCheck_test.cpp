#include "app/TouchCheck.h"

#include <vector>

#include <gtest/gtest.h>

#include "input/KeyInjector.h"
#include "input/TouchInjector.h"
#include "input/testing/RecordingKeyOutput.h"
#include "input/testing/RecordingTouchOutput.h"

namespace tavrel {
namespace {

TEST(TouchCheckMapping, InjectedPixelsLandWhereTheMonitorShowsThem) {
  struct Case {
    ScreenPoint injected;
    MonitorRect monitor;
    ClientPoint client;
  } cases[] = {
      {{0, 0}, {0, 0, 1920, 1080}, {0, 0}},
      {{1919, 1079}, {0, 0, 1920, 1080}, {1919, 1079}},
      {{2000, 100}, {1920, 0, 2720, 480}, {80, 100}},    // the car unit right of the main monitor
      {{-960, 1079}, {-1920, 0, 0, 1080}, {960, 1079}},  // left of it
      {{-100, -200}, {-800, -480, 0, 0}, {700, 280}},    // above and left
      {{5, 5}, {1920, 0, 2720, 480}, {-1915, 5}},        // off the monitor: drawn outside, as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.injected.x << "," << c.injected.y);
    EXPECT_EQ(InjectedToClient(c.injected, c.monitor), c.client);
  }
}

TEST(TouchCheckMapping, ReportedUnitsAreShareOfTheWindow) {
  struct Case {
    TouchUnits units;
    std::int32_t width, height;
    ClientPoint client;
  } cases[] = {
      {{0, 0}, 800, 480, {0, 0}},
      {{0x4000, 0x4000}, 800, 480, {400, 240}},
      {{0x7FFF, 0x7FFF}, 800, 480, {799, 479}},
      {{0x8000, 0x8000}, 800, 480, {800, 480}},
      {{0xFFFE, 0x1000}, 1920, 1080, {3839, 135}},         // beyond the screen: not clipped, like injection
      {{0x4000, 0x4000}, 100000, 100000, {50000, 50000}},  // no 32-bit overflow on the way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.units.u << "," << c.units.v << " in " << c.width << "x" << c.height);
    EXPECT_EQ(ReportedToClient(c.units, c.width, c.height), c.client);
  }
}

// On a window that covers the target exactly, a touch lands where the car unit reported it:
// the check's line has no length when the mapping is right.
TEST(TouchCheckMapping, ReportedAndInjectedMeetOnTheTargetsWindow) {
  const MonitorRect monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 2720, 480}, {-1280, -720, 0, 0}};
  const TouchUnits units[] = {{0, 0}, {0x1234, 0x4321}, {0x4000, 0x6000}, {0x7FFF, 0x7FFF}};
  for (const MonitorRect& m : monitors) {
    const std::int32_t width = m.right - m.left, height = m.bottom - m.top;
    RecordingTouchOutput touchOut;
    FakeMonitorLookup lookup;
    lookup.monitor = m;
    RecordingKeyOutput keyOut;
    ButtonState buttons;
    KeyInjector keys{keyOut, buttons};
    TouchReport report;
    TouchInjector touch{touchOut, lookup, keys, report};
    touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode);
    for (const TouchUnits& u : units) {
      EXPECT_EQ(InjectedToClient(touch.MapPoint(u.u, u.v), m), ReportedToClient(u, width, height))
          << m.left << " " << u.u;
    }
  }
}

TEST(TouchCheckIdle, EndsAfterTheLimitWithoutATouch) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> touches;
    std::int64_t now;
    bool over;
  } cases[] = {
      {"at the start", {}, 1000, false},
      {"just before the limit", {}, 1000 + 59999, false},
      {"at the limit", {}, 1000 + 60000, true},
      {"a touch starts the count again", {30000}, 1000 + 60000, false},
      {"the limit after the last touch", {30000, 50000}, 110000, true},
      {"just before it", {30000, 50000}, 109999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdleEnd idle(60000, 1000);
    for (std::int64_t t : c.touches) idle.Touched(t);
    EXPECT_EQ(idle.Over(c.now), c.over);
  }
}

TouchSeen Touch(int n, bool delivered = true) {
  return {static_cast<std::uint32_t>(n % 2), PointerUpdate, {n, n}, TouchUnits{n, n}, delivered};
}

TEST(TouchCheckRing, KeepsTheLatestInOrderAndCountsThemAll) {
  struct Case {
    int added;
    int size;
    int oldest;
  } cases[] = {{0, 0, 0},
               {1, 1, 0},
               {TouchRing::Capacity, TouchRing::Capacity, 0},
               {TouchRing::Capacity + 5, TouchRing::Capacity, 5},
               {3 * TouchRing::Capacity + 1, TouchRing::Capacity, 2 * TouchRing::Capacity + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    TouchRing ring;
    for (int i = 0; i < c.added; ++i) ring.Add(Touch(i, i % 3 != 0));
    const TouchRing::Snapshot s = ring.Read();
    EXPECT_EQ(s.seen, c.added);
    EXPECT_EQ(s.undelivered, (c.added + 2) / 3);
    ASSERT_EQ(s.size, c.size);
    for (int i = 0; i < s.size; ++i) EXPECT_EQ(s.touches[i], Touch(c.oldest + i, (c.oldest + i) % 3 != 0)) << i;
  }
}

// The reader is told once per batch: a worker injecting fast never floods its queue.
TEST(TouchCheckRing, TellsTheReaderOnceUntilItReads) {
  TouchRing ring;
  EXPECT_TRUE(ring.Add(Touch(1)));
  EXPECT_FALSE(ring.Add(Touch(2)));
  EXPECT_FALSE(ring.Add(Touch(3)));
  ring.Read();
  EXPECT_TRUE(ring.Add(Touch(4)));
}

}  // namespace
}  // namespace tavrel
