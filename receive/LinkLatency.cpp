#include "receive/LinkLatency.h"

#include <chrono>

namespace tavrel {
namespace {

struct SteadyClock final : LatencyClock {
  std::int64_t NowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

LatencyClock& SteadyLatencyClock() {
  static SteadyClock clock;
  return clock;
}

void LinkLatency::Begin() {
  for (LatencyHistogram& histogram : histograms_) histogram.Reset();
  frames_ = 0;
  beginUs_ = arrivalUs_ = clock_->NowUs();
}

void LinkLatency::Arrived() { arrivalUs_ = clock_->NowUs(); }

void LinkLatency::Effect(LatencyKind kind) {
  histograms_[static_cast<int>(kind)].Add(clock_->NowUs() - arrivalUs_);
  ++frames_;
}

std::int64_t LinkLatency::ElapsedUs() const { return clock_->NowUs() - beginUs_; }

LatencyFigures LinkLatency::Figures(LatencyKind kind) const {
  const LatencyHistogram& histogram = histograms_[static_cast<int>(kind)];
  return {histogram.Count(), histogram.Percentile(500), histogram.Percentile(990), histogram.Max()};
}

}  // namespace tavrel
