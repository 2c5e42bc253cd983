// The whole receive path through the real handlers, with fakes only at the operating system's
// seams (the rig, its status panel counting writes): bytes in, assembler,
// dispatch, handlers and injectors, detail text, status writes, NMEA formatting to two ports.
// Frames of every kind (touch, buttons, media, vehicle data, keep-alives, refused frames).
//   BM_ReceivePath:   frames per second and heap allocations per frame (must be 0)
//   BM_CommandCost:   cost of one frame, p50 and p99 in nanoseconds, for touch, button,
//                     vehicle data and keep-alive
// It measures only; the figures depend on the machine and on what else runs on it.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/testing/HeapCount.h"
#include "receive/testing/CommandSamples.h"
#include "receive/testing/ReceivePathRig.h"

namespace tavrel {
namespace {

using namespace testing;

// A program's receive path, started as the main dialog starts it.
struct Program {
  Program() { rig.Start("COM1", "COM2"); }
  ReceivePathRig rig{Keep::CountsOnly};
};

void BM_ReceivePath(benchmark::State& state) {
  Program program;
  const std::vector<CommandSample> samples = EveryCommandKind();
  const Bytes wire = WireOf(samples);
  const auto frames = static_cast<long long>(samples.size());
  // Chunks of about the size the receive loop reads at 60 Hz.
  auto run = [&] {
    for (std::size_t at = 0; at < wire.size(); at += 64)
      program.rig.Feed(wire.data() + at, static_cast<int>(std::min<std::size_t>(64, wire.size() - at)));
  };
  run();  // warm-up

  // The count must see an allocation, or a zero below would prove nothing.
  const long long probe = heapAllocations.load();
  benchmark::DoNotOptimize(std::make_unique<Bytes>(16).get());
  if (heapAllocations.load() == probe) {
    state.SkipWithError("operator new is not counted");
    return;
  }

  const long long before = heapAllocations.load();
  for (auto _ : state) run();
  const long long allocated = heapAllocations.load() - before;

  const auto iterations = static_cast<long long>(state.iterations());
  state.SetBytesProcessed(iterations * static_cast<long long>(wire.size()));
  state.counters["frames"] = benchmark::Counter(static_cast<double>(iterations * frames), benchmark::Counter::kIsRate);
  state.counters["allocs_per_frame"] = static_cast<double>(allocated) / static_cast<double>(iterations * frames);
}
BENCHMARK(BM_ReceivePath);

// Each frame fed whole and timed on its own; the sequence keeps every handler going through
// its states, so the figures include the chords, the long press and the NMEA writes.
void BM_CommandCost(benchmark::State& state, SampleKind kind) {
  Program program;
  const std::vector<CommandSample> samples = EveryCommandKind();
  for (const CommandSample& s : samples) program.rig.Feed(s.wire);  // warm-up

  using Clock = std::chrono::steady_clock;
  std::vector<double> costs;
  costs.reserve(1 << 20);
  for (auto _ : state) {
    for (const CommandSample& s : samples) {
      const auto start = Clock::now();
      program.rig.Feed(s.wire);
      const auto end = Clock::now();
      if (s.kind == kind && costs.size() < costs.capacity())
        costs.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
  }
  if (costs.empty()) return;
  std::sort(costs.begin(), costs.end());
  auto at = [&costs](double q) { return costs[static_cast<std::size_t>(q * static_cast<double>(costs.size() - 1))]; };
  state.counters["p50_ns"] = at(0.50);
  state.counters["p99_ns"] = at(0.99);
  state.counters["frames_timed"] = static_cast<double>(costs.size());
}
BENCHMARK_CAPTURE(BM_CommandCost, touch, SampleKind::Touch);
BENCHMARK_CAPTURE(BM_CommandCost, button, SampleKind::Button);
BENCHMARK_CAPTURE(BM_CommandCost, vehicle_data, SampleKind::VehicleData);
BENCHMARK_CAPTURE(BM_CommandCost, keep_alive, SampleKind::KeepAlive);

}  // namespace
}  // namespace tavrel

BENCHMARK_MAIN();
