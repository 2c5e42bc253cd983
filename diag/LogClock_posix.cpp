#include "diag/LogClock.h"

#include <time.h>

namespace tavrel {
namespace {

class PosixLogClock final : public LogClock {
 public:
  std::int64_t NowMs() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }
  LocalTime LocalTimeAt(std::int64_t ms) override {
    std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(ms - seconds * 1000)};
  }
};

}  // namespace

std::unique_ptr<LogClock> CreateLogClock() { return std::make_unique<PosixLogClock>(); }

}  // namespace tavrel
