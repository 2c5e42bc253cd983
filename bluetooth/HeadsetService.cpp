#include "bluetooth/HeadsetService.h"

#include "base/Texts.h"

namespace tavrel {
namespace {

constexpr int PollLimit = 90;

constexpr std::string_view DoneText = " ";

enum class PollResult { Reached, QueryFailed, RanOut, Closing };

// Queries until the service is in `wanted`, sleeping one tick after each query, 90 times at
// most; a program that closes ends the wait at the next tick.
PollResult PollFor(ServiceControl& control, ServiceControl::Handle service, ServiceControl::State wanted,
                   const Ticks& ticks, const std::atomic<int>& hostRunning) {
  for (int poll = 0; poll < PollLimit; ++poll) {
    std::uint32_t state = 0;
    if (!control.QueryState(service, state)) return PollResult::QueryFailed;
    if (state == static_cast<std::uint32_t>(wanted)) return PollResult::Reached;
    if (hostRunning == 0) return PollResult::Closing;
    ticks.Sleep();
  }
  return PollResult::RanOut;
}

// The handles of one operation; whatever is open is closed when it goes.
struct Handles {
  ServiceControl& control;
  std::string_view name;
  ServiceControl::Handle manager = 0;
  ServiceControl::Handle service = 0;

  void CloseService() {
    if (service) control.Close(service);
    service = 0;
  }
  void CloseAll() {
    CloseService();
    if (manager) control.Close(manager);
    manager = 0;
  }
  ~Handles() { CloseAll(); }

  // Opens the manager and the service for stopping; true with the service's state when the
  // query succeeds.
  bool OpenForStop(std::uint32_t& state) {
    manager = control.OpenManager();
    if (!manager) return false;
    service = control.OpenNamedService(manager, name, ServiceControl::Access::StopAndQuery);
    return service && control.QueryState(service, state);
  }
};

constexpr auto Stopped = ServiceControl::State::Stopped;
constexpr auto Running = ServiceControl::State::Running;

}  // namespace

std::optional<std::string_view> ChooseHeadsetService(ServiceControl& control) {
  ServiceControl::Handle manager = control.OpenManager();
  if (!manager) return std::nullopt;
  std::string_view chosen;
  if (control.Exists(manager, HeadsetServiceName)) {
    chosen = HeadsetServiceName;
  } else if (control.Exists(manager, AudioGatewayServiceName)) {
    chosen = AudioGatewayServiceName;
  }
  control.Close(manager);
  return chosen;
}

bool HeadsetService::Choose() {
  if (chosen_) return !name_.empty();
  std::optional<std::string_view> chosen = ChooseHeadsetService(control_);
  // Without the manager nothing can be told; the operation then shows its failure as before.
  if (!chosen) return true;
  chosen_ = true;
  name_ = *chosen;
  if (name_.empty()) {
    WriteLogLine(log_, "hands-free service: neither %s nor %s exists; none is controlled", HeadsetServiceName.data(),
                 AudioGatewayServiceName.data());
  } else {
    WriteLogLine(log_, "hands-free service: %s is controlled", name_.data());
  }
  return !name_.empty();
}

bool RestartHeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks,
                           const std::atomic<int>& hostRunning, std::string_view name) {
  status.SetText(StatusControl::LinkLine, Text(TextId::HandsFreeStopping));
  Handles h{control, name};
  auto fail = [&] {
    h.CloseAll();
    status.SetText(StatusControl::LinkLine, Text(TextId::HandsFreeRestartFailed));
    return false;
  };
  std::uint32_t state = 0;
  if (!h.OpenForStop(state)) return fail();
  if (state != static_cast<std::uint32_t>(Stopped)) {
    if (!control.SendStop(h.service)) return fail();
    // A service that does not stop in time is not started.
    if (PollFor(control, h.service, Stopped, ticks, hostRunning) != PollResult::Reached) return fail();
  }
  h.CloseService();
  status.SetText(StatusControl::LinkLine, Text(TextId::HandsFreeRestarting));
  h.service = control.OpenNamedService(h.manager, name, ServiceControl::Access::StartAndQuery);
  if (!h.service || !control.Start(h.service)) return fail();
  // Once Windows has accepted the start, the restart counts as done however the wait ends.
  PollFor(control, h.service, Running, ticks, hostRunning);
  h.CloseAll();
  status.SetText(StatusControl::LinkLine, DoneText);
  return true;
}

bool StopHeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks,
                        const std::atomic<int>& hostRunning, std::string_view name) {
  status.SetText(StatusControl::LinkLine, Text(TextId::HandsFreeStopping));
  Handles h{control, name};
  auto fail = [&] {
    h.CloseAll();
    status.SetText(StatusControl::LinkLine, Text(TextId::HandsFreeStopFailed));
    return false;
  };
  for (;;) {
    std::uint32_t state = 0;
    if (!h.OpenForStop(state)) return fail();
    if (state != static_cast<std::uint32_t>(Stopped)) {
      if (!control.SendStop(h.service)) return fail();
      if (PollFor(control, h.service, Stopped, ticks, hostRunning) != PollResult::Reached) {
        // Not stopped yet: try again from the start, but not past the program's end.
        h.CloseAll();
        if (hostRunning == 0) return fail();
        status.SetText(StatusControl::LinkLine, Text(TextId::HandsFreeStopping));
        continue;
      }
    }
    h.CloseAll();
    status.SetText(StatusControl::LinkLine, DoneText);
    return true;
  }
}

}  // namespace tavrel
