#pragma once
#include <cstdint>
#include <memory>

#include "receive/LatencyHistogram.h"

namespace tavrel {

// A monotonic clock in microseconds (steady_clock in the product).
class LatencyClock {
 public:
  virtual ~LatencyClock() = default;
  virtual std::int64_t NowUs() = 0;
};
LatencyClock& SteadyLatencyClock();

enum class LatencyKind { Touch, Key, Nmea };

// The figures of one kind for the support log and the check.
struct LatencyFigures {
  std::uint32_t count = 0;
  std::int64_t p50Us = 0;
  std::int64_t p99Us = 0;
  std::int64_t maxUs = 0;
  bool operator==(const LatencyFigures&) const = default;
};

// One link's time from a frame's arrival (its chunk read from the socket) to its effect (the
// touch or key injected, the NMEA pair handed to the writers), per kind, and the frames that
// had an effect. Only the connection worker touches it while the link runs; its figures are
// read after the worker's last call. Nothing here allocates.
class LinkLatency {
 public:
  explicit LinkLatency(LatencyClock& clock = SteadyLatencyClock()) : clock_(&clock) {}
  // Tests put a clock of ticks in before the link starts.
  void SetClock(LatencyClock& clock) { clock_ = &clock; }

  void Begin();    // the link's start: everything from zero
  void Arrived();  // a chunk read: the frames in it arrived now
  void Effect(LatencyKind kind);

  std::uint32_t Frames() const { return frames_; }
  std::int64_t ElapsedUs() const;  // since Begin
  LatencyFigures Figures(LatencyKind kind) const;

 private:
  LatencyClock* clock_;
  LatencyHistogram histograms_[3];
  std::int64_t beginUs_ = 0;
  std::int64_t arrivalUs_ = 0;
  std::uint32_t frames_ = 0;
};

}  // namespace tavrel
