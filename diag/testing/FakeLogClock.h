#pragma once
#include <atomic>
#include <cstdint>

#include "diag/LogClock.h"

namespace tavrel::testing {

// A clock that stands where the test puts it; its local time is UTC.
class FakeLogClock final : public LogClock {
 public:
  std::int64_t NowMs() override { return nowMs.load(); }
  LocalTime LocalTimeAt(std::int64_t ms) override {
    std::int64_t days = ms / 86400000, dayMs = ms % 86400000;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2));
    return {year,
            month,
            day,
            static_cast<int>(dayMs / 3600000),
            static_cast<int>(dayMs / 60000 % 60),
            static_cast<int>(dayMs / 1000 % 60),
            static_cast<int>(dayMs % 1000)};
  }

  std::atomic<std::int64_t> nowMs{0};
};

// 2026-12-15 06:39:18.123 UTC.
inline constexpr std::int64_t SampleTimeMs = 1797316758123LL;

}  // namespace tavrel::testing
