#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/StatusPanel.h"
#include "base/Ticks.h"
#include "bluetooth/ServiceControl.h"
#include "diag/SupportLog.h"

namespace tavrel {

inline constexpr std::string_view HeadsetServiceName = "BthHFSrv";
// Its successor from Windows 10 version 1803 on, which removed "BthHFSrv": the Bluetooth audio
// gateway service.
inline constexpr std::string_view AudioGatewayServiceName = "BTAGService";

// The service to control on this PC: "BthHFSrv" where it exists, else "BTAGService"; empty when
// neither exists. nullopt when the service control manager cannot be opened to tell.
std::optional<std::string_view> ChooseHeadsetService(ServiceControl& control);

// Stops the hands-free service if it runs, then starts it. True when it was stopped (or
// already was) and Windows accepted the start. Texts go to the link line. Every wait on the
// service looks at hostRunning each tick, so that closing the program never waits for it.
bool RestartHeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks,
                           const std::atomic<int>& hostRunning, std::string_view name = HeadsetServiceName);

// Stops the hands-free service, trying again for as long as it does not stop. True when it
// is stopped. The waits and the retries end when hostRunning is cleared.
bool StopHeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks,
                        const std::atomic<int>& hostRunning, std::string_view name = HeadsetServiceName);

// The two operations as the host thread calls them; their results are not used there.
class HandsFreeControl {
 public:
  virtual ~HandsFreeControl() = default;
  virtual void Restart() = 0;
  virtual void Stop() = 0;
};

// HandsFreeControl over the service control manager. The service is chosen at the first
// operation and said once in the support log; where neither service exists nothing is
// controlled and nothing is shown. Each operation and its result go to the support log.
class HeadsetService final : public HandsFreeControl {
 public:
  HeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks, const std::atomic<int>& hostRunning,
                 SupportLog* log = nullptr)
      : control_(control), status_(status), ticks_(ticks), hostRunning_(hostRunning), log_(log) {}
  void Restart() override {
    if (!Choose()) return;
    bool done = RestartHeadsetService(control_, status_, ticks_, hostRunning_, name_);
    WriteLogLine(log_, "hands-free service restart: %s", done ? "done" : "failed");
  }
  void Stop() override {
    if (!Choose()) return;
    bool done = StopHeadsetService(control_, status_, ticks_, hostRunning_, name_);
    WriteLogLine(log_, "hands-free service stop: %s", done ? "done" : "failed");
  }

 private:
  // False when there is no service to control.
  bool Choose();

  std::string_view name_ = HeadsetServiceName;
  bool chosen_ = false;
  ServiceControl& control_;
  StatusPanel& status_;
  const Ticks& ticks_;
  const std::atomic<int>& hostRunning_;
  SupportLog* log_;
};

}  // namespace tavrel
