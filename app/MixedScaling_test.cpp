// A car PC whose own screen is scaled (150 %, 200 %) beside the car unit's monitor at 100 %.
// Per-monitor aware (the manifest), the program gets every monitor from Windows in physical
// pixels: the car unit's stays 800 x 480 wherever it lies. These desks are the monitor lists
// it then sees; the power watch must find the car unit's monitor in them, and touches on it
// must land on its physical pixels.
#include <gtest/gtest.h>

#include <vector>

#include "input/KeyInjector.h"
#include "input/testing/RecordingKeyOutput.h"
#include "input/testing/RecordingTouchOutput.h"
#include "input/TouchInjector.h"
#include "power/PowerWatch.h"

namespace tavrel {
namespace {

struct Desk {
  const char* name;
  MonitorRect pcScreen;  // the PC's own, scaled screen, physical pixels
  MonitorRect carUnit;   // the car unit's monitor at 100 %
};

const Desk Desks[] = {
    {"1920x1080 at 150 %, car unit right of it", {0, 0, 1920, 1080}, {1920, 0, 2720, 480}},
    {"2880x1800 at 200 %, car unit left of it", {0, 0, 2880, 1800}, {-800, 0, 0, 480}},
    {"2560x1600 at 150 %, car unit below it", {0, 0, 2560, 1600}, {600, 1600, 1400, 2080}},
    {"car unit primary, 2880x1800 at 200 % right of it", {800, -600, 3680, 1200}, {0, 0, 800, 480}},
};

// The monitors of a desk, the car unit's listed first or last, until the poll given; then
// the PC's screen alone. The watch ends after `lastPoll` polls.
struct DeskMonitors final : MonitorList {
  DeskMonitors(SharedFlags& f, const Desk& d, bool carFirst, int goneAt, int lastPoll)
      : flags(f), desk(d), carUnitFirst(carFirst), carGoneAt(goneAt), stopAfter(lastPoll) {}
  std::vector<MonitorRect> Monitors() override {
    if (++polls >= stopAfter) flags.powerWatchRunning = 0;
    if (polls >= carGoneAt) return {desk.pcScreen};
    if (carUnitFirst) return {desk.carUnit, desk.pcScreen};
    return {desk.pcScreen, desk.carUnit};
  }
  SharedFlags& flags;
  const Desk& desk;
  bool carUnitFirst;
  int carGoneAt;
  int stopAfter;
  int polls = 0;
};

struct CountingActions final : PowerActions {
  explicit CountingActions(DeskMonitors& m) : monitors(m) {}
  int ShutDownWindows() override {
    shutDownAtPoll.push_back(monitors.polls);
    return 1;
  }
  void SetSuspendState(bool) override {}
  DeskMonitors& monitors;
  std::vector<int> shutDownAtPoll;
};

TEST(MixedScaling, PowerWatchFindsTheCarUnitsMonitorBesideAScaledScreen) {
  for (const Desk& desk : Desks) {
    for (bool carFirst : {true, false}) {
      SCOPED_TRACE(std::string(desk.name) + (carFirst ? ", listed first" : ", listed last"));
      SharedFlags flags;
      DeskMonitors monitors(flags, desk, carFirst, 4, 20);
      CountingActions actions(monitors);
      Ticks ticks{0};
      PowerWatch watch(flags, monitors, actions, ticks);
      watch.StoreValues(1, 5);
      flags.powerWatchRunning = 1;
      watch.RunPowerWatch();
      // Seen at poll 1, gone from poll 4: the fifth poll without it powers off.
      EXPECT_EQ(actions.shutDownAtPoll, std::vector<int>{8});
    }
  }
}

TEST(MixedScaling, TheCarUnitsMonitorInScaledCoordinatesIsNoCarUnitSize) {
  // What a process aware of the system DPI only gets beside a 150 % main screen: 800 x 480
  // scaled to 1200 x 720. This is why the program must see physical pixels.
  EXPECT_FALSE(IsCarUnitMonitor({1920, 0, 3120, 720}));
  EXPECT_TRUE(IsCarUnitMonitor({1920, 0, 2720, 480}));
}

TEST(MixedScaling, TouchesLandOnTheCarUnitsPhysicalPixels) {
  struct Point {
    int u, v;
    int dx, dy;  // from the car unit monitor's top-left corner, physical pixels
  };
  const Point points[] = {
      {0, 0, 0, 0}, {0x4000, 0x4000, 400, 240}, {0x7FFF, 0x7FFF, 799, 479}, {0x2000, 0x6000, 200, 360}};
  for (const Desk& desk : Desks) {
    SCOPED_TRACE(desk.name);
    RecordingTouchOutput touchOut;
    FakeMonitorLookup monitors;
    monitors.monitor = desk.carUnit;  // the window stands on the car unit's monitor
    RecordingKeyOutput keyOut;
    ButtonState buttons;
    KeyInjector keys{keyOut, buttons};
    TouchReport report;
    TouchInjector touch{touchOut, monitors, keys, report};
    touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode);

    for (const Point& p : points) {
      SCOPED_TRACE(p.u);
      touchOut.frames.clear();
      touch.HandleTouchReport(1, p.u, p.v, TouchInjector::NoCoordinate, TouchInjector::NoCoordinate);
      touch.HandleTouchReport(0, TouchInjector::NoCoordinate, TouchInjector::NoCoordinate, TouchInjector::NoCoordinate,
                              TouchInjector::NoCoordinate);
      const ScreenPoint at{desk.carUnit.left + p.dx, desk.carUnit.top + p.dy};
      ASSERT_EQ(touchOut.frames.size(), 2u);
      EXPECT_EQ(touchOut.frames[0][0], (TouchContact{0, PointerDown, at}));
      EXPECT_EQ(touchOut.frames[1][0], (TouchContact{0, PointerUp, at}));
    }
  }
}

}  // namespace
}  // namespace tavrel
