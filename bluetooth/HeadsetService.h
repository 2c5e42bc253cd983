#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/StatusPanel.h"
#include "base/Ticks.h"
#include "bluetooth/ServiceControl.h"
#include "diag/SupportLog.h"

namespace tavrel {

inline constexpr std::string_view HeadsetServiceName = "BthHFSrv";

// Stops the hands-free service if it runs, then starts it. True when it was stopped (or
// already was) and Windows accepted the start. Texts go to the link line.
bool RestartHeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks);

// Stops the hands-free service, trying again for as long as it does not stop. True when it
// is stopped. The retries end when hostRunning is cleared, so that closing the program is not
// held up by a service that never stops.
bool StopHeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks,
                        const std::atomic<int>& hostRunning);

// The two operations as the host thread calls them; their results are not used there.
class HandsFreeControl {
 public:
  virtual ~HandsFreeControl() = default;
  virtual void Restart() = 0;
  virtual void Stop() = 0;
};

// HandsFreeControl over the service control manager; each operation and its result go to the
// support log, when there is one.
class HeadsetService final : public HandsFreeControl {
 public:
  HeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks, const std::atomic<int>& hostRunning,
                 SupportLog* log = nullptr)
      : control_(control), status_(status), ticks_(ticks), hostRunning_(hostRunning), log_(log) {}
  void Restart() override {
    bool done = RestartHeadsetService(control_, status_, ticks_);
    WriteLogLine(log_, "hands-free service restart: %s", done ? "done" : "failed");
  }
  void Stop() override {
    bool done = StopHeadsetService(control_, status_, ticks_, hostRunning_);
    WriteLogLine(log_, "hands-free service stop: %s", done ? "done" : "failed");
  }

 private:
  ServiceControl& control_;
  StatusPanel& status_;
  const Ticks& ticks_;
  const std::atomic<int>& hostRunning_;
  SupportLog* log_;
};

}  // namespace tavrel
