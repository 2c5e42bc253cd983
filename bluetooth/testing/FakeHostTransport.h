#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/testing/EventLog.h"
#include "bluetooth/HostTransport.h"
#include "bluetooth/testing/ListedDevices.h"

namespace tavrel::testing {

// A scripted listening cycle. Every call goes into the log; `failAt` names the one step that
// fails ("Startup", "Socket", "Protocol", "Bind", "Query1", "Query2", "Listen", "Register",
// "Accept"), in every cycle or, when `failAtCycle` is set, in the cycle it names it for;
// `onWait` decides each select result (cycle and wait number count from 1). The rest after a
// failure takes no time: each of its ticks is logged as "Tick" and shown to `onTick`. Time is
// a clock of its own: a select that times out moves it on by its time-out, one that finds a
// connection by `readyAfterMs` (at most the time-out).
class FakeHostTransport : public HostTransport {
 public:
  explicit FakeHostTransport(EventLog& log) : log_(log) {}

  CarUnit carUnit{"SPH-DA0123", 0x00AABBCCDDEEull};
  int searchFailures = 0;  // failed searches before the car unit is found
  std::string failAt;
  std::function<std::string(int cycle)> failAtCycle;
  std::function<void(int tick)> onTick = [](int) {};
  // What Windows knows when a peer other than the car unit is looked up.
  ListedDevices known{{}};
  HostAddress local{0x0011AABBCCDDull, 5};
  std::function<int(int cycle, int wait)> onWait = [](int, int) { return 0; };
  // The peer of each accept, in order; the car unit on channel 3 once they run out.
  std::vector<HostAddress> peers;
  int acceptError = 10050;
  // What the car unit's record says at each look while the wait is paused (from 1).
  std::function<std::optional<bool>(int look)> onConnectedLook = [](int) { return std::nullopt; };
  std::atomic<int> connectedLooks{0};
  std::atomic<std::uint64_t> lookedAt{0};
  int readyAfterMs = 0;
  std::atomic<std::int64_t> nowMs{0};

  std::atomic<int> cycles{0};
  std::atomic<int> waitsInCycle{0};
  std::atomic<int> totalWaits{0};

  bool FindCarUnit(CarUnit& found) override {
    log_.Add("Find");
    if (searches_++ < searchFailures) return false;
    found = carUnit;
    return true;
  }
  bool FindCarUnitAt(std::uint64_t address, CarUnit& found) override {
    log_.Add("Lookup");
    return FindKnownCarUnit(known, address, found);
  }
  bool Startup() override {
    ++cycles;
    waitsInCycle = 0;
    return Step("Startup");
  }
  bool OpenSocket() override { return Step("Socket"); }
  bool CheckProtocol() override { return Step("Protocol"); }
  bool Bind() override { return Step("Bind"); }
  bool QueryLocalAddress(HostAddress& address) override {
    address = local;
    return Step(queries_++ % 2 == 0 ? "Query1" : "Query2");
  }
  bool Listen(int backlog) override { return Step("Listen" + std::string(backlog == 10 ? "" : "?")); }
  bool RegisterService() override { return Step("Register"); }
  int WaitReadable(int timeoutMs) override {
    ++totalWaits;
    int result = onWait(cycles, ++waitsInCycle);
    if (result != 0) log_.Add("Ready");
    nowMs += result == 0 ? timeoutMs : std::min(readyAfterMs, timeoutMs);
    return result;
  }
  std::int64_t NowMs() override { return nowMs; }
  SocketHandle Accept(HostAddress& peer) override {
    if (!Step("Accept")) return InvalidSocket;
    peer = accepts_ < peers.size() ? peers[accepts_] : HostAddress{carUnit.address, 3};
    ++accepts_;
    return static_cast<SocketHandle>(100 + accepts_);
  }
  int LastError() override { return acceptError; }
  void CloseConnection(SocketHandle connection) override {
    log_.Add("CloseConnection " + std::to_string(static_cast<long long>(connection)));
  }
  void DeleteService() override { log_.Add("Delete"); }
  void CloseListener() override { log_.Add("CloseListener"); }
  void Cleanup() override { log_.Add("Cleanup"); }
  std::optional<bool> CarUnitConnected(const CarUnit& looked) override {
    lookedAt = looked.address;
    return onConnectedLook(++connectedLooks);
  }
  void Rest(const Ticks&) override {
    log_.Add("Tick");
    onTick(++ticks_);
  }

 private:
  bool Step(const std::string& name) {
    log_.Add(name);
    return name != (failAtCycle ? failAtCycle(cycles) : failAt);
  }

  EventLog& log_;
  int searches_ = 0;
  int queries_ = 0;
  int ticks_ = 0;
  std::size_t accepts_ = 0;
};

}  // namespace tavrel::testing
