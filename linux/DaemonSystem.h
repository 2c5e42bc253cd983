#pragma once
#include <cstdint>

#include "base/Ticks.h"
#include "diag/SupportLog.h"
#include "linux/ServiceStatus.h"
#include "linux/TavrelDaemon.h"

namespace tavrel {

// What the command line and the settings choose among the real parts.
struct DaemonChoices {
  std::uint16_t linkTcpPort = 0;  // 0: bluetoothd
  int rfcommChannel = 22;
  bool btAuthenticate = true;  // bt_authenticate
};

// What the caller may put in place of a real part (tests: a /dev/uinput that appears later).
struct DaemonFactories {
  // Makes the touch and key devices, tried again while it fails; empty: uinput.
  InputMaker input;
};

// The real parts of tavreld: uinput devices (tried again while /dev/uinput cannot be opened,
// said in the status and the log), serial ports by path, loopback TCP on linkTcpPort or else
// the BlueZ profile on rfcommChannel with bt_authenticate, logind's inhibitor during a link,
// the DRM connectors and logind for the power watch.
DaemonSystem CreateDaemonSystem(const DaemonChoices& choices, ServiceStatusPanel& panel, StatusPanel& status,
                                const Ticks& ticks, SupportLog* log, const DaemonFactories& factories = {});

}  // namespace tavrel
