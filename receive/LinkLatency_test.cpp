#include "receive/LinkLatency.h"

#include <gtest/gtest.h>

#include "receive/testing/CommandSamples.h"
#include "receive/testing/ReceivePathRig.h"

namespace tavrel {
namespace {

using namespace testing;

// A clock the test moves by hand, in microseconds.
struct StepClock final : LatencyClock {
  std::int64_t now = 1000000;
  std::int64_t NowUs() override { return now; }
};

TEST(LinkLatency, ATableOfArrivalsAndEffects) {
  StepClock clock;
  LinkLatency latency(clock);
  latency.Begin();
  struct Step {
    std::int64_t at;  // µs after Begin
    enum { Arrival, Effect } what;
    LatencyKind kind;
  };
  const Step steps[] = {
      // One chunk with a touch and a vehicle-data frame: the second waits for the first.
      {100, Step::Arrival, {}},
      {300, Step::Effect, LatencyKind::Touch},
      {1100, Step::Effect, LatencyKind::Nmea},
      // A button alone.
      {5000, Step::Arrival, {}},
      {5050, Step::Effect, LatencyKind::Key},
      // Three more touches of one chunk each.
      {9000, Step::Arrival, {}},
      {9400, Step::Effect, LatencyKind::Touch},
      {10000, Step::Arrival, {}},
      {10200, Step::Effect, LatencyKind::Touch},
      {20000, Step::Arrival, {}},
      {29000, Step::Effect, LatencyKind::Touch},
  };
  for (const Step& step : steps) {
    clock.now = 1000000 + step.at;
    if (step.what == Step::Arrival) {
      latency.Arrived();
    } else {
      latency.Effect(step.kind);
    }
  }
  clock.now = 1000000 + 60000000;
  EXPECT_EQ(latency.Frames(), 6u);
  EXPECT_EQ(latency.ElapsedUs(), 60000000);
  // Touches 200, 400, 200, 9000 µs.
  EXPECT_EQ(latency.Figures(LatencyKind::Touch), (LatencyFigures{4, 207, 9000, 9000}));
  EXPECT_EQ(latency.Figures(LatencyKind::Key), (LatencyFigures{1, 50, 50, 50}));
  EXPECT_EQ(latency.Figures(LatencyKind::Nmea), (LatencyFigures{1, 1000, 1000, 1000}));
  // The next link starts from nothing.
  latency.Begin();
  EXPECT_EQ(latency.Frames(), 0u);
  EXPECT_EQ(latency.Figures(LatencyKind::Touch), LatencyFigures{});
}

// A clock that moves 10 µs at each reading.
struct TickingClock final : LatencyClock {
  std::int64_t now = 0;
  std::int64_t NowUs() override { return now += 10; }
};

// The handlers stamp each chunk's arrival and each command's effect, whatever its kind (the
// rig hands the chunk on as the connection worker does; the heap test covers allocations).
TEST(LinkLatency, TheReceivePathMeasuresEveryKind) {
  ReceivePathRig rig(Keep::CountsOnly);
  rig.Start("COM1");
  TickingClock clock;
  rig.path.latency.SetClock(clock);
  rig.path.latency.Begin();
  const std::vector<CommandSample> samples = EveryCommandKind();
  const Bytes wire = WireOf(samples);
  clock.now += 5000000;  // the first chunk comes 5 s after the link's start
  rig.Feed(wire);
  const LatencyFigures touch = rig.path.latency.Figures(LatencyKind::Touch);
  const LatencyFigures key = rig.path.latency.Figures(LatencyKind::Key);
  const LatencyFigures nmea = rig.path.latency.Figures(LatencyKind::Nmea);
  EXPECT_GT(touch.count, 0u);
  EXPECT_GT(key.count, 0u);
  EXPECT_GT(nmea.count, 0u);
  EXPECT_EQ(rig.path.latency.Frames(), touch.count + key.count + nmea.count);
  // Measured from the chunk's arrival, not from the link's start (5 s before it): a frame
  // late in the chunk waits for those before it, a few readings each.
  EXPECT_GT(touch.p50Us, 0);
  for (const LatencyFigures& figures : {touch, key, nmea}) EXPECT_LT(figures.maxUs, 100000);
}

}  // namespace
}  // namespace tavrel
