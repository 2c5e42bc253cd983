#pragma once
#include <map>
#include <string>
#include <vector>

#include "check/CheckProbe.h"
#include "power/PowerWatch.h"

namespace tavrel::testing {

// The check's own looks at the PC, set by the test. Ports not named are missing; a port opened
// is recorded, so that a test sees which ports the check opened.
class FakeCheckProbe final : public CheckProbe {
 public:
  bool elevated = true;
  RadioState radio = RadioState::On;
  std::map<std::string, PortState> ports;  // Free or Held: present
  int scalePercent = 100;
  std::vector<std::string> opened;

  bool Elevated() override { return elevated; }
  RadioState Radio() override { return radio; }
  PortState Port(std::string_view name, bool mayOpen) override {
    auto found = ports.find(std::string(name));
    if (found == ports.end()) return PortState::Missing;
    if (!mayOpen) return PortState::NotOpened;
    opened.emplace_back(name);
    return found->second;
  }
  int ScalePercent(const MonitorRect&) override { return scalePercent; }
};

struct FixedMonitors final : MonitorList {
  std::vector<MonitorRect> monitors;
  std::vector<MonitorRect> Monitors() override { return monitors; }
};

// HasAction answers from a table: a mode not in it is missing with the reason given.
struct TablePowerActions final : PowerActions {
  std::map<int, std::string> missing;  // mode -> why
  int actionsTaken = 0;
  int ShutDownWindows() override { return ++actionsTaken; }
  int SetSuspendState(bool) override { return ++actionsTaken; }
  bool HasAction(int mode, std::string& why) override {
    auto found = missing.find(mode);
    if (found == missing.end()) return true;
    why = found->second;
    return false;
  }
};

}  // namespace tavrel::testing
