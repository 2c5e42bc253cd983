#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/Ticks.h"
#include "diag/SupportLog.h"
#include "link/StatusPanel.h"

namespace tavrel {

// The Windows service control manager as the hands-free control needs it. A handle of 0 is
// no handle (the open failed).
class ServiceControl {
 public:
  using Handle = std::uintptr_t;
  enum class Access { StopAndQuery, StartAndQuery };
  enum class State : std::uint32_t { Stopped = 1, Running = 4 };

  virtual ~ServiceControl() = default;
  virtual Handle OpenManager() = 0;  // local machine, active database, GENERIC_EXECUTE
  virtual Handle OpenNamedService(Handle manager, std::string_view name, Access access) = 0;
  // QueryServiceStatus: false when the query fails, else dwCurrentState in `state`.
  virtual bool QueryState(Handle service, std::uint32_t& state) = 0;
  // False only when the manager says no service of that name exists (not when it is merely
  // closed to this program).
  virtual bool Exists(Handle manager, std::string_view name) = 0;
  virtual bool SendStop(Handle service) = 0;  // ControlService(SERVICE_CONTROL_STOP)
  virtual bool Start(Handle service) = 0;     // StartServiceW with no arguments
  virtual void Close(Handle handle) = 0;      // CloseServiceHandle
};

// The Windows service control manager; where there is none (the native build) every open fails.
std::unique_ptr<ServiceControl> CreateServiceControl();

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
