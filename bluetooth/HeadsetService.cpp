#include "bluetooth/HeadsetService.h"

namespace tavrel {
namespace {

constexpr int PollLimit = 90;

constexpr std::string_view StoppingText = "ヘッドセットサービスを停止中...";
constexpr std::string_view RestartingText = "ヘッドセットサービスを再開中...";
constexpr std::string_view DoneText = " ";
constexpr std::string_view RestartFailedText = "ヘッドセットサービスの再起動に失敗しました";
constexpr std::string_view StopFailedText = "ヘッドセットサービスの停止に失敗しました";

enum class PollResult { Reached, QueryFailed, RanOut };

// Queries until the service is in `wanted`, sleeping one tick after each query, 90 times at most.
PollResult PollFor(ServiceControl& control, ServiceControl::Handle service, ServiceControl::State wanted,
                   const Ticks& ticks) {
  for (int poll = 0; poll < PollLimit; ++poll) {
    std::uint32_t state = 0;
    if (!control.QueryState(service, state)) return PollResult::QueryFailed;
    if (state == static_cast<std::uint32_t>(wanted)) return PollResult::Reached;
    ticks.Sleep();
  }
  return PollResult::RanOut;
}

// The handles of one operation; whatever is open is closed when it goes.
struct Handles {
  ServiceControl& control;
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
    service = control.OpenNamedService(manager, HeadsetServiceName, ServiceControl::Access::StopAndQuery);
    return service && control.QueryState(service, state);
  }
};

constexpr auto Stopped = ServiceControl::State::Stopped;
constexpr auto Running = ServiceControl::State::Running;

}  // namespace

bool RestartHeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks) {
  status.SetText(StatusControl::LinkLine, StoppingText);
  Handles h{control};
  auto fail = [&] {
    h.CloseAll();
    status.SetText(StatusControl::LinkLine, RestartFailedText);
    return false;
  };
  std::uint32_t state = 0;
  if (!h.OpenForStop(state)) return fail();
  if (state != static_cast<std::uint32_t>(Stopped)) {
    if (!control.SendStop(h.service)) return fail();
    // A service that does not stop in time is not started.
    if (PollFor(control, h.service, Stopped, ticks) != PollResult::Reached) return fail();
  }
  h.CloseService();
  status.SetText(StatusControl::LinkLine, RestartingText);
  h.service = control.OpenNamedService(h.manager, HeadsetServiceName, ServiceControl::Access::StartAndQuery);
  if (!h.service || !control.Start(h.service)) return fail();
  // Once Windows has accepted the start, the restart counts as done however the wait ends.
  PollFor(control, h.service, Running, ticks);
  h.CloseAll();
  status.SetText(StatusControl::LinkLine, DoneText);
  return true;
}

bool StopHeadsetService(ServiceControl& control, StatusPanel& status, const Ticks& ticks,
                        const std::atomic<int>& hostRunning) {
  status.SetText(StatusControl::LinkLine, StoppingText);
  Handles h{control};
  auto fail = [&] {
    h.CloseAll();
    status.SetText(StatusControl::LinkLine, StopFailedText);
    return false;
  };
  for (;;) {
    std::uint32_t state = 0;
    if (!h.OpenForStop(state)) return fail();
    if (state != static_cast<std::uint32_t>(Stopped)) {
      if (!control.SendStop(h.service)) return fail();
      if (PollFor(control, h.service, Stopped, ticks) != PollResult::Reached) {
        // Not stopped yet: try again from the start, but not past the program's end.
        h.CloseAll();
        if (hostRunning == 0) return fail();
        status.SetText(StatusControl::LinkLine, StoppingText);
        continue;
      }
    }
    h.CloseAll();
    status.SetText(StatusControl::LinkLine, DoneText);
    return true;
  }
}

}  // namespace tavrel
