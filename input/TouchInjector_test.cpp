#include "input/TouchInjector.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/WaitUntil.h"
#include "input/KeyInjector.h"
#include "input/testing/RecordingKeyOutput.h"
#include "input/testing/RecordingTouchOutput.h"

namespace tavrel {
namespace {

constexpr int None = 0xFFFF;

// Touch units and where they land on a 1920 x 1080 monitor at 0, 0.
struct Units {
  int u, v;
  ScreenPoint px;
};
constexpr Units A{0x1000, 0x1000, {240, 135}};
constexpr Units B{0x2000, 0x2000, {480, 270}};
constexpr Units C{0x4000, 0x4000, {960, 540}};
constexpr Units D{0x6000, 0x6000, {1440, 810}};

TouchContact C0(std::uint32_t flags, ScreenPoint p) { return {0, flags, p}; }
TouchContact C1(std::uint32_t flags, ScreenPoint p) { return {1, flags, p}; }

struct Fixture {
  RecordingTouchOutput touchOut;
  FakeMonitorLookup monitors;
  RecordingKeyOutput keyOut;
  ButtonState buttons;
  KeyInjector keys{keyOut, buttons};
  TouchReport report;
  TouchInjector touch{touchOut, monitors, keys, report};

  explicit Fixture(std::optional<MonitorRect> monitor = MonitorRect{0, 0, 1920, 1080}) {
    monitors.monitor = monitor;
    touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode);
  }
  void One(Units p) { touch.HandleTouchReport(1, p.u, p.v, None, None); }
  void Two(Units p, Units q) { touch.HandleTouchReport(2, p.u, p.v, q.u, q.v); }
  void Release() { touch.HandleTouchReport(0, None, None, None, None); }
};

TEST(TouchInjectorInit, TakesTargetFromNearestMonitorAndStoresChordCodes) {
  RecordingTouchOutput touchOut;
  FakeMonitorLookup monitors;
  monitors.monitor = MonitorRect{-1920, -200, 0, 880};
  RecordingKeyOutput keyOut;
  ButtonState buttons;
  KeyInjector keys{keyOut, buttons};
  TouchReport report;
  TouchInjector touch{touchOut, monitors, keys, report};
  int window = 0;

  touch.InitInputInjection(&window, 0x00010041, 0x0000007B);

  EXPECT_EQ(monitors.askedWindow, &window);
  EXPECT_EQ(touch.TargetLeft(), -1920);
  EXPECT_EQ(touch.TargetTop(), -200);
  EXPECT_EQ(touch.TargetWidth(), 1920);
  EXPECT_EQ(touch.TargetHeight(), 1080);
  EXPECT_EQ(touch.ContactCount(), 0);
  EXPECT_EQ(touchOut.initializeCalls, 1);
  EXPECT_EQ(keys.MenuChordCode(), 0x00010041u);
  EXPECT_EQ(keys.BackChordCode(), 0x0000007Bu);
  EXPECT_TRUE(touchOut.frames.empty());
}

// The displays as they change under a car PC: the PC's own screen and the car unit's monitor,
// which comes and goes with the ignition and may come back elsewhere.
const DisplayMonitor PcScreen{{0, 0, 1920, 1080}, "\\\\.\\DISPLAY1"};
const DisplayMonitor CarRight{{1920, 0, 2720, 480}, "\\\\.\\DISPLAY2"};
const DisplayMonitor CarLeft{{-800, -120, 0, 480}, "\\\\.\\DISPLAY2"};
const DisplayMonitor OtherRight{{1920, 0, 3200, 720}, "\\\\.\\DISPLAY3"};

struct DisplayFixture : Fixture {
  DisplayFixture(const DisplayMonitor& nearest, std::vector<DisplayMonitor> displays, ScreenPoint windowPosition)
      : Fixture(std::nullopt) {
    monitors.monitor = nearest.rect;
    monitors.device = nearest.device;
    monitors.displays = std::move(displays);
    touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode, windowPosition);
  }
  // What a display change makes of the target: the monitor taken when it changed, or "-".
  std::string Change(std::vector<DisplayMonitor> displays) {
    monitors.displays = std::move(displays);
    const auto taken = touch.FollowDisplays();
    return taken ? taken->device : "-";
  }
  MonitorRect Target() const {
    return {touch.TargetLeft(), touch.TargetTop(), touch.TargetLeft() + touch.TargetWidth(),
            touch.TargetTop() + touch.TargetHeight()};
  }
};

bool operator==(const MonitorRect& a, const MonitorRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(TouchTargetDisplays, TheStartMonitorIsFollowedByItsDeviceNameWhereverItComesBack) {
  DisplayFixture f(CarRight, {PcScreen, CarRight}, {1950, 10});
  EXPECT_EQ(f.touch.TargetDevice(), CarRight.device);
  EXPECT_TRUE(f.Target() == CarRight.rect);

  struct Step {
    const char* what;
    std::vector<DisplayMonitor> displays;
    const char* taken;
    MonitorRect target;
  } steps[] = {
      {"nothing changed", {PcScreen, CarRight}, "-", CarRight.rect},
      {"the car unit's monitor goes", {PcScreen}, "-", CarRight.rect},
      {"another monitor takes its place", {PcScreen, OtherRight}, "-", CarRight.rect},
      {"it comes back on the left, smaller", {CarLeft, PcScreen}, "\\\\.\\DISPLAY2", CarLeft.rect},
      {"and back where it was", {PcScreen, CarRight, OtherRight}, "\\\\.\\DISPLAY2", CarRight.rect},
      {"no monitor at all", {}, "-", CarRight.rect},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(f.Change(step.displays), step.taken);
    EXPECT_TRUE(f.Target() == step.target);
    EXPECT_EQ(f.touch.TargetDevice(), CarRight.device);
  }
  // Touches land on the monitor where it is now.
  f.Change({CarLeft, PcScreen});
  EXPECT_EQ(f.touch.MapPoint(0, 0), (ScreenPoint{-800, -120}));
  EXPECT_EQ(f.touch.MapPoint(0x4000, 0x4000), (ScreenPoint{-400, 180}));
}

TEST(TouchTargetDisplays, ASavedPositionOnNoMonitorTakesTheMonitorThatLaterHoldsIt) {
  // A logon start before the car unit's monitor exists: the window is placed where that
  // monitor will be, and the PC's own screen is the nearest for now.
  DisplayFixture f(PcScreen, {PcScreen}, {2000, 100});
  EXPECT_TRUE(f.Target() == PcScreen.rect);

  EXPECT_EQ(f.Change({PcScreen}), "-");
  EXPECT_EQ(f.Change({PcScreen, OtherRight}), "\\\\.\\DISPLAY3");  // the first to hold the position
  EXPECT_TRUE(f.Target() == OtherRight.rect);
  // From then on that monitor is followed by its name, not by the position.
  EXPECT_EQ(f.Change({PcScreen, CarRight}), "-");
  EXPECT_TRUE(f.Target() == OtherRight.rect);
  EXPECT_EQ(f.Change({PcScreen, OtherRight}), "-");
  EXPECT_EQ(f.Change({{{0, 0, 1920, 1080}, "\\\\.\\DISPLAY3"}}), "\\\\.\\DISPLAY3");
  EXPECT_TRUE(f.Target() == PcScreen.rect);
}

TEST(TouchTargetDisplays, APositionOnAMonitorAtStartUpIsNotFollowed) {
  DisplayFixture f(PcScreen, {PcScreen}, {32, 32});
  EXPECT_EQ(f.Change({CarLeft, {{1920, 0, 3840, 1080}, "\\\\.\\DISPLAY1"}}), "\\\\.\\DISPLAY1");
  EXPECT_TRUE(f.Target() == (MonitorRect{1920, 0, 3840, 1080}));

  // No monitor at start-up at all: the default target, until one holds the position.
  Fixture defaults{std::nullopt};
  defaults.monitors.displays = std::vector<DisplayMonitor>{};
  defaults.touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode, ScreenPoint{32, 32});
  EXPECT_EQ(defaults.touch.TargetWidth(), 720);
  defaults.monitors.displays = std::vector<DisplayMonitor>{PcScreen};
  ASSERT_TRUE(defaults.touch.FollowDisplays().has_value());
  EXPECT_EQ(defaults.touch.TargetWidth(), 1920);
}

TEST(TouchTargetDisplays, ADisplayChangeLiftsEveryContactWithoutInjecting) {
  DisplayFixture f(PcScreen, {PcScreen}, {32, 32});
  f.Two(A, B);
  ASSERT_EQ(f.touch.ContactCount(), 2);
  f.Change({PcScreen});
  EXPECT_EQ(f.touch.ContactCount(), 0);
  EXPECT_EQ(f.touchOut.frames.size(), 1u) << "Windows has cancelled them: nothing is lifted by hand";

  // The finger still on the screen goes down anew instead of moving a cancelled contact.
  f.One(C);
  ASSERT_EQ(f.touchOut.frames.size(), 2u);
  EXPECT_EQ(f.touchOut.frames.back(), (std::vector<TouchContact>{C0(PointerDown, C.px)}));

  // A release after a change has nothing to lift.
  f.Change({PcScreen});
  f.Release();
  EXPECT_EQ(f.touchOut.frames.size(), 2u);
  f.One(D);
  EXPECT_EQ(f.touchOut.frames.back(), (std::vector<TouchContact>{C0(PointerDown, D.px)}));
}

// The window's thread writes the target while the worker maps touches: the target is read
// whole, never an old origin with a new size or the other way round. The centre of the
// screen tells: (960, 540) at home, (-640, 260) on the left, anything else is mixed.
TEST(TouchTargetDisplays, TheWorkerNeverReadsAHalfWrittenTarget) {
  DisplayFixture f(PcScreen, {PcScreen}, {32, 32});
  const std::vector<DisplayMonitor> left = {{{-1280, -100, 0, 620}, PcScreen.device}};
  const std::vector<DisplayMonitor> home = {PcScreen};
  std::atomic<bool> done{false};
  std::thread window([&] {
    for (int i = 0; i < 20000; ++i) f.Change(i % 2 ? home : left);
    done = true;
  });
  int mixed = 0;
  while (!done) {
    const ScreenPoint centre = f.touch.MapPoint(0x4000, 0x4000);
    if (!(centre == ScreenPoint{960, 540}) && !(centre == ScreenPoint{-640, 260})) ++mixed;
  }
  window.join();
  EXPECT_EQ(mixed, 0);
}

TEST(TouchInjectorInit, NoMonitorKeepsDefaultTarget) {
  Fixture f{std::nullopt};
  EXPECT_EQ(f.touch.TargetLeft(), 0);
  EXPECT_EQ(f.touch.TargetTop(), 0);
  EXPECT_EQ(f.touch.TargetWidth(), 720);
  EXPECT_EQ(f.touch.TargetHeight(), 480);
  EXPECT_EQ(f.touchOut.initializeCalls, 1);
  EXPECT_EQ(f.touch.MapPoint(0x7FFF, 0x7FFF), (ScreenPoint{719, 479}));
}

TEST(TouchInjectorInit, ChordCodesDefaultUntilStored) {
  RecordingKeyOutput keyOut;
  ButtonState buttons;
  KeyInjector keys{keyOut, buttons};
  EXPECT_EQ(keys.MenuChordCode(), 0x0111007Au);
  EXPECT_EQ(keys.BackChordCode(), 0x0111007Bu);
}

TEST(TouchInjectorMapping, SignedProductTruncatedNoClipping) {
  struct Case {
    MonitorRect monitor;
    int u, v;
    ScreenPoint expected;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, 0, 0, {0, 0}},
      {{0, 0, 1920, 1080}, 0x4000, 0x4000, {960, 540}},
      {{0, 0, 1920, 1080}, 0x7FFF, 0x7FFF, {1919, 1079}},
      // Beyond the edge: mapped by the same formula, not clipped.
      {{0, 0, 1920, 1080}, 0x8000, 0xFFFE, {1920, 2159}},
      // Left of the primary monitor: negative pixels.
      {{-1920, 0, 0, 1080}, 0, 0x7FFF, {-1920, 1079}},
      {{-1920, 0, 0, 1080}, 0x4000, 0, {-960, 0}},
      {{-1920, 0, 0, 1080}, 0x7FFF, 0, {-1}},
      {{1280, -1024, 2560, 0}, 0x7FFF, 0x4000, {2559, -512}},
      // Truncation, not rounding: 1366 * 0x7FFF / 32768 = 1365.96.
      {{0, 0, 1366, 768}, 0x7FFF, 0x7FFF, {1365, 767}},
  };
  for (const Case& c : cases) {
    Fixture f{c.monitor};
    EXPECT_EQ(f.touch.MapPoint(c.u, c.v), c.expected)
        << "monitor left " << c.monitor.left << " u " << c.u << " v " << c.v;
  }
}

TEST(TouchInjectorMapping, NegativePositionsAreInjectedAsComputed) {
  Fixture f{MonitorRect{-1920, 0, 0, 1080}};
  f.touch.HandleTouchReport(1, 0x4000, 0x7FFF, None, None);
  ASSERT_EQ(f.touchOut.frames.size(), 1u);
  EXPECT_EQ(f.touchOut.frames[0], (std::vector{C0(PointerDown, {-960, 1079})}));
}

// Every row of the state table, from each contact count.
TEST(TouchInjectorStateTable, EveryRow) {
  enum Before { None0, OneA, TwoAB };
  enum Report { OneC, TwoCD, Rel };
  struct Row {
    Before before;
    Report report;
    std::vector<TouchContact> injected;  // empty: no call
    int countAfter;
    ScreenPoint contact0, contact1;
  };
  const Row rows[] = {
      {None0, OneC, {C0(PointerDown, C.px)}, 1, C.px, {}},
      {OneA, OneC, {C0(PointerUpdate, C.px)}, 1, C.px, {}},
      {TwoAB, OneC, {C0(PointerUpdate, C.px), C1(PointerUp, B.px)}, 1, C.px, B.px},
      {None0, TwoCD, {C0(PointerDown, C.px), C1(PointerDown, D.px)}, 2, C.px, D.px},
      // Contact 0 is held at its last position for this frame, and remembered there.
      {OneA, TwoCD, {C0(PointerUpdate, A.px), C1(PointerDown, D.px)}, 2, A.px, D.px},
      {TwoAB, TwoCD, {C0(PointerUpdate, C.px), C1(PointerUpdate, D.px)}, 2, C.px, D.px},
      {None0, Rel, {}, 0, {}, {}},
      {OneA, Rel, {C0(PointerUp, A.px)}, 0, A.px, {}},
      {TwoAB, Rel, {C0(PointerUp, A.px), C1(PointerUp, B.px)}, 0, A.px, B.px},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "before " << row.before << " report " << row.report);
    Fixture f;
    if (row.before == OneA) f.One(A);
    if (row.before == TwoAB) f.Two(A, B);
    f.touchOut.frames.clear();

    if (row.report == OneC) f.One(C);
    if (row.report == TwoCD) f.Two(C, D);
    if (row.report == Rel) f.Release();

    if (row.injected.empty()) {
      EXPECT_TRUE(f.touchOut.frames.empty());
    } else {
      ASSERT_EQ(f.touchOut.frames.size(), 1u);
      EXPECT_EQ(f.touchOut.frames[0], row.injected);
    }
    EXPECT_EQ(f.touch.ContactCount(), row.countAfter);
    EXPECT_EQ(f.touch.Contact0(), row.contact0);
    if (row.before == TwoAB || row.report == TwoCD) {
      EXPECT_EQ(f.touch.Contact1(), row.contact1);
    }
  }
}

TEST(TouchInjectorStateTable, ReleaseForms) {
  struct Case {
    int pointCount, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {0, C.u, C.v, D.u, D.v},  {3, C.u, C.v, D.u, D.v},  {0xFFFF, C.u, C.v, D.u, D.v},
      {1, None, C.v, D.u, D.v}, {1, C.u, None, D.u, D.v}, {2, None, C.v, D.u, D.v},
      {2, C.u, None, D.u, D.v}, {2, C.u, C.v, None, D.v}, {2, C.u, C.v, D.u, None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.pointCount << " " << c.x1 << " " << c.y1 << " " << c.x2 << " "
                                      << c.y2);
    Fixture f;
    f.One(A);
    f.touch.HandleTouchReport(c.pointCount, c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(f.touchOut.frames.size(), 2u);
    EXPECT_EQ(f.touchOut.frames[1], (std::vector{C0(PointerUp, A.px)}));
    EXPECT_EQ(f.touch.ContactCount(), 0);
  }
}

TEST(TouchInjectorStateTable, OnePointIgnoresSecondCoordinates) {
  Fixture f;
  f.touch.HandleTouchReport(1, C.u, C.v, None, 5);
  ASSERT_EQ(f.touchOut.frames.size(), 1u);
  EXPECT_EQ(f.touchOut.frames[0], (std::vector{C0(PointerDown, C.px)}));
}

// Windows fails an UP that is not at the contact's last injected position, and then cancels
// every injected contact: a release right after one contact became two lifts contact 0 where
// it was held, not where the car unit last saw it.
TEST(TouchInjectorStateTable, AReleaseAfterOneBecameTwoLiftsContactZeroWhereItWasInjected) {
  Fixture f;
  f.One(A);
  f.Two(C, D);
  f.Release();
  ASSERT_EQ(f.touchOut.frames.size(), 3u);
  EXPECT_EQ(f.touchOut.frames[1], (std::vector{C0(PointerUpdate, A.px), C1(PointerDown, D.px)}));
  EXPECT_EQ(f.touchOut.frames[2], (std::vector{C0(PointerUp, A.px), C1(PointerUp, D.px)}));
}

// A link that ends with fingers down lifts them where they were, so that the next link does
// not begin mid-drag; contacts a display change cancelled are up already.
TEST(TouchInjectorStateTable, TheEndOfALinkLiftsTheContactsStillDown) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> before;
    std::vector<TouchContact> lifted;  // empty: nothing injected
  };
  const Case cases[] = {
      {"none down", [](Fixture&) {}, {}},
      {"one down", [](Fixture& f) { f.One(A); }, {C0(PointerUp, A.px)}},
      {"two down", [](Fixture& f) { f.Two(A, B); }, {C0(PointerUp, A.px), C1(PointerUp, B.px)}},
      {"one became two",
       [](Fixture& f) {
         f.One(A);
         f.Two(C, D);
       },
       {C0(PointerUp, A.px), C1(PointerUp, D.px)}},
      {"released",
       [](Fixture& f) {
         f.One(A);
         f.Release();
       },
       {}},
      {"cancelled by a display change",
       [](Fixture& f) {
         f.One(A);
         f.touch.FollowDisplays();
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.before(f);
    const std::size_t before = f.touchOut.frames.size();
    f.touch.LiftContacts();
    if (c.lifted.empty()) {
      EXPECT_EQ(f.touchOut.frames.size(), before);
    } else {
      ASSERT_EQ(f.touchOut.frames.size(), before + 1);
      EXPECT_EQ(f.touchOut.frames.back(), c.lifted);
    }
    EXPECT_EQ(f.touch.ContactCount(), 0);
    // The next link's first touch goes down anew.
    f.One(B);
    EXPECT_EQ(f.touchOut.frames.back(), (std::vector{C0(PointerDown, B.px)}));
  }
}

// A pinch with finger changes, frame by frame.
TEST(TouchInjectorStateTable, OneTwoOneSequence) {
  Fixture f;
  f.One(A);
  f.Two(B, C);  // contact 0 stays at A this frame
  f.Two(C, D);
  f.One(B);  // contact 1 lifted where it was, contact 0 moves
  f.One(A);  // now an update of contact 0
  f.Release();
  f.Release();
  const std::vector<std::vector<TouchContact>> expected = {
      {C0(PointerDown, A.px)},
      {C0(PointerUpdate, A.px), C1(PointerDown, C.px)},
      {C0(PointerUpdate, C.px), C1(PointerUpdate, D.px)},
      {C0(PointerUpdate, B.px), C1(PointerUp, D.px)},
      {C0(PointerUpdate, A.px)},
      {C0(PointerUp, A.px)},
  };
  EXPECT_EQ(f.touchOut.frames, expected);
}

std::vector<std::uint8_t> LongForm(int duration, int count, int x1, int y1, int x2, int y2) {
  return {0x43,
          0x00,
          std::uint8_t(duration >> 8),
          std::uint8_t(duration),
          std::uint8_t(count),
          0x00,
          std::uint8_t(x1 >> 8),
          std::uint8_t(x1),
          std::uint8_t(y1 >> 8),
          std::uint8_t(y1),
          0x00,
          std::uint8_t(x2 >> 8),
          std::uint8_t(x2),
          std::uint8_t(y2 >> 8),
          std::uint8_t(y2)};
}

// The first ten bytes of the long form; the rest must not be read.
std::vector<std::uint8_t> ShortForm(int duration, int count, int x1, int y1) {
  const auto body = LongForm(duration, count, x1, y1, 0x1111, 0x1111);
  return {body.begin(), body.begin() + 10};
}

void Command(Fixture& f, const std::vector<std::uint8_t>& body) {
  f.touch.HandleTouchCommand(body.data(), static_cast<int>(body.size()));
}

TEST(TouchInjectorCommand, ShortFormDecodesIntoReport) {
  Fixture f;
  Command(f, ShortForm(2500, 1, 0x4000, 0x2000));
  EXPECT_EQ(f.report.pointCount, 1);
  EXPECT_EQ(f.report.durationMs, 2500);
  EXPECT_EQ(f.report.durationMs / 1000, 2);
  EXPECT_EQ(f.report.x1, 0x4000);
  EXPECT_EQ(f.report.y1, 0x2000);
  EXPECT_EQ(f.report.x2, 0xFFFF);
  EXPECT_EQ(f.report.y2, 0xFFFF);
  ASSERT_EQ(f.touchOut.frames.size(), 1u);
  EXPECT_EQ(f.touchOut.frames[0], (std::vector{C0(PointerDown, {960, 270})}));
}

TEST(TouchInjectorCommand, PointCountIsSignWidened) {
  Fixture f;
  f.One(A);
  Command(f, ShortForm(0, 0xFF, 0x4000, 0x4000));
  EXPECT_EQ(f.report.pointCount, -1);
  EXPECT_EQ(static_cast<std::uint16_t>(f.report.pointCount), 0xFFFF);
  EXPECT_EQ(f.touch.ContactCount(), 0);
  ASSERT_EQ(f.touchOut.frames.size(), 2u);
  EXPECT_EQ(f.touchOut.frames[1], (std::vector{C0(PointerUp, A.px)}));
}

TEST(TouchInjectorCommand, NoCoordinateActsAsRelease) {
  Fixture f;
  Command(f, ShortForm(0, 1, 0xFFFF, 0x4000));
  EXPECT_TRUE(f.touchOut.frames.empty());
  EXPECT_EQ(f.touch.ContactCount(), 0);
  EXPECT_EQ(f.report.x1, 0xFFFF);
}

TEST(TouchInjectorCommand, ShortFormTwoPointsUsesStoredSecondPoint) {
  Fixture f;
  // No long form yet: no second point, so a release from no contact injects nothing.
  Command(f, ShortForm(0, 2, A.u, A.v));
  EXPECT_TRUE(f.touchOut.frames.empty());
  EXPECT_EQ(f.touch.ContactCount(), 0);

  Command(f, LongForm(0, 2, A.u, A.v, B.u, B.v));
  EXPECT_EQ(f.report.x2, B.u);
  EXPECT_EQ(f.report.y2, B.v);
  Command(f, ShortForm(0, 2, C.u, C.v));
  const std::vector<std::vector<TouchContact>> expected = {
      {C0(PointerDown, A.px), C1(PointerDown, B.px)},
      {C0(PointerUpdate, C.px), C1(PointerUpdate, B.px)},
  };
  EXPECT_EQ(f.touchOut.frames, expected);
}

TEST(TouchInjectorCommand, LongFormOnePointLeavesSecondPoint) {
  Fixture f;
  Command(f, LongForm(0, 2, A.u, A.v, B.u, B.v));
  Command(f, LongForm(0, 1, C.u, C.v, D.u, D.v));
  EXPECT_EQ(f.report.pointCount, 1);
  EXPECT_EQ(f.report.x2, B.u);
  EXPECT_EQ(f.report.y2, B.v);
  ASSERT_EQ(f.touchOut.frames.size(), 2u);
  EXPECT_EQ(f.touchOut.frames[1], (std::vector{C0(PointerUpdate, C.px), C1(PointerUp, B.px)}));
}

// Keeps what it is told, in order.
class RecordingWatch final : public TouchWatch {
 public:
  std::vector<TouchSeen> seen;
  void Touched(const TouchSeen& s) override { seen.push_back(s); }
};

TouchSeen Seen(std::uint32_t id, std::uint32_t flags, ScreenPoint at, std::optional<TouchUnits> reported) {
  return {id, flags, at, reported, true};
}
TouchUnits U(Units p) { return {p.u, p.v}; }

// Every contact injected reaches the watch with where the car unit put it; a lift has no
// reported position, and a held contact 0 shows where it was reported, not where it stays.
TEST(TouchInjectorWatch, ToldOfEveryInjectedContact) {
  Fixture f;
  RecordingWatch watch;
  f.touch.SetWatch(&watch);
  f.One(A);
  f.Two(B, C);  // contact 0 held at A
  f.Two(C, D);
  f.One(B);  // contact 1 lifted
  f.Release();
  f.Release();  // nothing injected, nothing told
  const std::vector<TouchSeen> expected = {
      Seen(0, PointerDown, A.px, U(A)),       Seen(0, PointerUpdate, A.px, U(B)),
      Seen(1, PointerDown, C.px, U(C)),       Seen(0, PointerUpdate, C.px, U(C)),
      Seen(1, PointerUpdate, D.px, U(D)),     Seen(0, PointerUpdate, B.px, U(B)),
      Seen(1, PointerUp, D.px, std::nullopt), Seen(0, PointerUp, B.px, std::nullopt),
  };
  EXPECT_EQ(watch.seen, expected);

  // The end of a link lifts what is down: told too.
  f.Two(A, B);
  watch.seen.clear();
  f.touch.LiftContacts();
  EXPECT_EQ(watch.seen, (std::vector{Seen(0, PointerUp, A.px, std::nullopt), Seen(1, PointerUp, B.px, std::nullopt)}));
}

// A failed injection is told as such: the check shows what the PC did not receive.
TEST(TouchInjectorWatch, AFailedInjectionIsToldUndelivered) {
  class Refusing final : public TouchOutput {
   public:
    void Initialize() override {}
    bool Inject(int, const TouchContact (&)[2]) override { return false; }
  } refusing;
  FakeMonitorLookup monitors;
  monitors.monitor = MonitorRect{0, 0, 1920, 1080};
  RecordingKeyOutput keyOut;
  ButtonState buttons;
  KeyInjector keys{keyOut, buttons};
  TouchReport report;
  TouchInjector touch{refusing, monitors, keys, report};
  touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode);
  RecordingWatch watch;
  touch.SetWatch(&watch);
  touch.HandleTouchReport(1, A.u, A.v, None, None);
  ASSERT_EQ(watch.seen.size(), 1u);
  EXPECT_FALSE(watch.seen[0].delivered);
  EXPECT_EQ(watch.seen[0].injected, A.px);
}

TEST(TouchInjectorWatch, AClearedWatchIsToldNothingMore) {
  Fixture f;
  RecordingWatch watch;
  f.touch.SetWatch(&watch);
  f.One(A);
  f.touch.SetWatch(nullptr);
  f.One(B);
  f.Release();
  EXPECT_EQ(watch.seen, (std::vector{Seen(0, PointerDown, A.px, U(A))}));
  EXPECT_EQ(f.touchOut.frames.size(), 3u);  // injection goes on without a watch
}

// Clearing waits for a call under way on the worker, so the watch can be destroyed right
// after; a worker that finds the watch cleared calls nothing.
TEST(TouchInjectorWatch, ClearingWaitsForTheCallUnderWay) {
  class HeldWatch final : public TouchWatch {
   public:
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false}, release{false};
    void Touched(const TouchSeen&) override {
      ++calls;
      inside = true;
      while (!release) std::this_thread::yield();
      inside = false;
    }
  };
  Fixture f;
  auto watch = std::make_unique<HeldWatch>();
  f.touch.SetWatch(watch.get());
  std::thread worker([&] { f.One(A); });
  if (!testing::WaitUntil([&] { return watch->inside.load(); })) {
    watch->release = true;
    worker.join();
    FAIL() << "the worker's injection never reached the watch";
  }

  std::atomic<bool> cleared{false};
  std::thread ui([&] {
    f.touch.SetWatch(nullptr);
    cleared = true;
  });
  // The clear cannot return while the watch runs (given time to do it wrongly).
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(cleared.load());
  watch->release = true;
  ui.join();
  worker.join();
  EXPECT_TRUE(cleared.load());
  EXPECT_FALSE(watch->inside.load());
  EXPECT_EQ(watch->calls.load(), 1);
  watch.reset();
  f.One(B);  // reaches nothing
  EXPECT_EQ(f.touchOut.frames.size(), 2u);
}

}  // namespace
}  // namespace tavrel
