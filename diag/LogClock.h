#pragma once
#include <cstdint>
#include <memory>

namespace tavrel {

// A moment as the local clock shows it.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The clock of the support log. A line is stamped where it is added, with the cheap UTC
// reading; it becomes local time only in the log's writer thread.
class LogClock {
 public:
  virtual ~LogClock() = default;
  // Milliseconds since 1970-01-01 UTC. Any thread; never blocks or allocates.
  virtual std::int64_t NowMs() = 0;
  // The local time at that moment, as the system's time zone has it.
  virtual LocalTime LocalTimeAt(std::int64_t ms) = 0;
};

// GetSystemTimeAsFileTime and SystemTimeToTzSpecificLocalTime on Windows; clock_gettime and
// localtime_r elsewhere.
std::unique_ptr<LogClock> CreateLogClock();

}  // namespace tavrel
