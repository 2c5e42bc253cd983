#pragma once
// What the check looks at that no seam of the running program covers. Each look only reads:
// no radio mode is changed, no setting written, and a port is opened only where no copy of
// Tavrel could be holding it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/MonitorRect.h"

namespace tavrel {

enum class RadioState { None, Off, On };
enum class PortState { Missing, Free, Held, NotOpened };

// The copy of Tavrel that may hold the configured ports.
struct RunningCopy {
  bool runs = false;  // a copy runs on this PC: this one, or another
  // Inside the running copy: the ports its writers found missing (their state is asked, the
  // ports are not opened). nullopt in a process of its own.
  std::optional<std::vector<std::string>> missingPorts;
};

class CheckProbe {
 public:
  virtual ~CheckProbe() = default;
  virtual bool Elevated() = 0;
  // The first radio: none, present but not connectable (turned off), or on.
  virtual RadioState Radio() = 0;
  // The named serial port, opened for a moment when mayOpen: free, held by another program, or
  // missing. Without mayOpen only looked up (the DOS device names, the serial map): NotOpened
  // when it is there, else missing.
  virtual PortState Port(std::string_view name, bool mayOpen) = 0;
  // The monitor's scale in percent (96 DPI is 100), 0 where it cannot be told.
  virtual int ScalePercent(const MonitorRect& monitor) = 0;
};

// The Windows calls behind it. Windows only.
std::unique_ptr<CheckProbe> CreateCheckProbe();

}  // namespace tavrel
