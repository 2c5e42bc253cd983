// Feed + DispatchFrame on one second of a realistic receive-loop stream: touch commands at
// 60 Hz, vehicle data at 5 Hz, a keep-alive request and a few buttons, with 0x9F bytes escaped.
// Reports bytes/s, frames/s and the heap allocations per frame, counted here (must be 0).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/testing/HeapCount.h"
#include "link/CommandDispatcher.h"
#include "link/FrameAssembler.h"
#include "link/testing/CarUnitFrames.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

class NullSender : public FrameSender {
 public:
  int SendFrame(const std::uint8_t*, int length) override {
    ++sent;
    return length;
  }
  long long sent = 0;
};

// Counts what it is handed and touches every byte a real handler would read.
class NullSink : public CommandSink {
 public:
  void VehicleData(const std::uint8_t* body) override { Take(body, 85); }
  void ButtonCommand(const std::uint8_t* body, int bodyLength, FrameSender&) override { Take(body, bodyLength); }
  void TouchCommand(const std::uint8_t* body, int bodyLength) override { Take(body, bodyLength); }
  void MediaCommand(const std::uint8_t* body) override { Take(body, 3); }
  void RefreshDetailText() override {}
  void LinkEnded() override {}
  long long commands = 0;
  std::uint8_t seen = 0;

 private:
  void Take(const std::uint8_t* body, int length) {
    ++commands;
    for (int i = 0; i < length; ++i) seen ^= body[i];
    benchmark::DoNotOptimize(seen);
  }
};

void PutFrame(Bytes& out, const Bytes& body) {
  const Bytes frame = testing::WireFrame(body);
  out.insert(out.end(), frame.begin(), frame.end());
}

Bytes Touch(int i) {
  // One finger most of the time, two fingers now and then; coordinates walk across the
  // screen and pass through values with a 0x9F byte.
  const int x = (i * 997) & 0xFFFF, y = (i * 613 + 0x9F00) & 0xFFFF;
  Bytes body{0x43, 0x00, static_cast<std::uint8_t>(i % 3 == 0 ? 2 : 1), 0x00, 0x10};
  for (int v : {x, y}) {
    body.push_back(static_cast<std::uint8_t>(v >> 8));
    body.push_back(static_cast<std::uint8_t>(v));
  }
  body.push_back(0x01);
  if (i % 3 == 0) {
    for (int v : {0x9F9F, y ^ 0x1234}) {
      body.push_back(static_cast<std::uint8_t>(v >> 8));
      body.push_back(static_cast<std::uint8_t>(v));
    }
    body.push_back(0x01);
  }
  return body;  // body length 10 or 15
}

Bytes VehicleData(int i) {
  Bytes body(85);
  body[0] = 0x31;
  for (int k = 1; k < 85; ++k) body[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((k * 31 + i * 7) & 0xFF);
  body[20] = 0x9F;
  return body;
}

// One second of traffic, as the chunks the receive loop would read: each 60 Hz touch with
// whatever else came in the same sixtieth of a second.
struct Stream {
  std::vector<Bytes> chunks;
  long long bytes = 0;
  long long frames = 0;
};

Stream OneSecond() {
  Stream s;
  for (int tick = 0; tick < 60; ++tick) {
    Bytes chunk;
    PutFrame(chunk, Touch(tick));
    ++s.frames;
    if (tick % 12 == 5) {
      PutFrame(chunk, VehicleData(tick));
      ++s.frames;
    }
    if (tick == 30) {
      PutFrame(chunk, {0x61, 0x00});
      ++s.frames;
    }
    if (tick == 40 || tick == 45) {
      PutFrame(chunk, {0x41, 0x02, 0x01, static_cast<std::uint8_t>(tick == 40 ? 0x01 : 0xFF)});
      ++s.frames;
    }
    s.bytes += static_cast<long long>(chunk.size());
    s.chunks.push_back(std::move(chunk));
  }
  return s;
}

void BM_FeedAndDispatch(benchmark::State& state) {
  const Stream stream = OneSecond();
  FrameAssembler assembler;
  NullSender sender;
  NullSink sink;
  CommandDispatcher dispatcher(sender, sink);

  // Every frame of the stream must get through dispatch, or the figures mean nothing.
  for (const Bytes& chunk : stream.chunks) assembler.Feed(chunk.data(), static_cast<int>(chunk.size()), dispatcher);
  if (sink.commands + sender.sent != stream.frames) {
    state.SkipWithError("the stream's frames did not all reach dispatch");
    return;
  }

  // The count must see an allocation, or a zero below would prove nothing.
  const long long probe = testing::heapAllocations.load();
  benchmark::DoNotOptimize(std::make_unique<Bytes>(16).get());
  if (testing::heapAllocations.load() == probe) {
    state.SkipWithError("operator new is not counted");
    return;
  }

  const long long before = testing::heapAllocations.load();
  for (auto _ : state) {
    for (const Bytes& chunk : stream.chunks) assembler.Feed(chunk.data(), static_cast<int>(chunk.size()), dispatcher);
  }
  const long long allocated = testing::heapAllocations.load() - before;

  const auto iterations = static_cast<long long>(state.iterations());
  state.SetBytesProcessed(iterations * stream.bytes);
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(iterations * stream.frames), benchmark::Counter::kIsRate);
  state.counters["allocs_per_frame"] = static_cast<double>(allocated) / static_cast<double>(iterations * stream.frames);
  if (allocated != 0) state.SkipWithError("the link allocated on the heap");
}
BENCHMARK(BM_FeedAndDispatch);

}  // namespace
}  // namespace tavrel

BENCHMARK_MAIN();
