#include "diag/LogClock.h"

#include <windows.h>

namespace tavrel {
namespace {

// FILETIME counts 100 ns from 1601-01-01 UTC.
constexpr std::int64_t UnixEpochIn100ns = 116444736000000000LL;

class Win32LogClock final : public LogClock {
 public:
  std::int64_t NowMs() override {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value;
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    return (static_cast<std::int64_t>(value.QuadPart) - UnixEpochIn100ns) / 10000;
  }
  LocalTime LocalTimeAt(std::int64_t ms) override {
    ULARGE_INTEGER value;
    value.QuadPart = static_cast<ULONGLONG>(ms * 10000 + UnixEpochIn100ns);
    FILETIME utcFile{value.LowPart, value.HighPart};
    SYSTEMTIME utc{}, local{};
    // The zone's rule for that date, daylight saving included.
    if (!::FileTimeToSystemTime(&utcFile, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
      local = utc;
    }
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds};
  }
};

}  // namespace

std::unique_ptr<LogClock> CreateLogClock() { return std::make_unique<Win32LogClock>(); }

}  // namespace tavrel
