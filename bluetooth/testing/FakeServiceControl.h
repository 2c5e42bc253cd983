#pragma once
#include <set>
#include <string>

#include "bluetooth/HeadsetService.h"
#include "base/testing/EventLog.h"

namespace tavrel::testing {

// A service manager with one service. A stop request puts the service into stop-pending (3)
// for `queriesToStop` queries; a start into start-pending (2) for `queriesToRun` queries.
// A negative count means it never gets there.
class FakeServiceControl : public ServiceControl {
 public:
  static constexpr std::uint32_t StopPending = 3;
  static constexpr std::uint32_t StartPending = 2;

  explicit FakeServiceControl(EventLog& log) : log_(log) {}

  bool managerOpens = true;
  bool serviceExists = true;
  // The one service's name; no other name opens.
  std::string name = std::string(HeadsetServiceName);
  std::uint32_t state = static_cast<std::uint32_t>(State::Running);
  int queriesToStop = 2;
  int queriesToRun = 2;
  bool startAccepted = true;
  // Called with the number of the stop request being sent (from 1).
  std::function<void(int)> onStopRequest;

  int queries = 0;
  int stopRequests = 0;
  std::set<Handle> open;  // handles not yet closed

  Handle OpenManager() override {
    log_.Add("OpenManager");
    return managerOpens ? Take() : 0;
  }
  Handle OpenNamedService(Handle manager, std::string_view name, Access access) override {
    log_.Add(std::string("OpenService ") + std::string(name) +
             (access == Access::StopAndQuery ? " stop|query" : " start|query"));
    if (!open.count(manager) || !serviceExists || name != this->name) return 0;
    return Take();
  }
  bool Exists(Handle manager, std::string_view name) override {
    log_.Add("Exists " + std::string(name));
    return open.count(manager) && serviceExists && name == this->name;
  }
  bool QueryState(Handle service, std::uint32_t& current) override {
    if (!open.count(service)) return false;
    ++queries;
    if (state == StopPending && countdown_ >= 0 && countdown_-- == 0)
      state = static_cast<std::uint32_t>(State::Stopped);
    if (state == StartPending && countdown_ >= 0 && countdown_-- == 0)
      state = static_cast<std::uint32_t>(State::Running);
    current = state;
    return true;
  }
  bool SendStop(Handle service) override {
    log_.Add("Stop");
    if (!open.count(service)) return false;
    ++stopRequests;
    if (onStopRequest) onStopRequest(stopRequests);
    state = StopPending;
    countdown_ = queriesToStop;
    return true;
  }
  bool Start(Handle service) override {
    log_.Add("Start");
    if (!open.count(service) || !startAccepted) return false;
    state = StartPending;
    countdown_ = queriesToRun;
    return true;
  }
  void Close(Handle handle) override {
    if (!open.erase(handle)) log_.Add("Close of a handle that is not open");
  }

 private:
  Handle Take() {
    open.insert(++next_);
    return next_;
  }

  EventLog& log_;
  Handle next_ = 0;
  int countdown_ = 0;
};

}  // namespace tavrel::testing
