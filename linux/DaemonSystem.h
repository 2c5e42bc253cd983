#pragma once
#include <cstdint>

#include "diag/SupportLog.h"
#include "linux/ServiceStatus.h"
#include "linux/TavrelDaemon.h"

namespace tavrel {

// The real parts of tavreld: uinput devices (or none, said on standard error and in the
// log), serial ports by path, loopback TCP on linkTcpPort or else the BlueZ profile on
// rfcommChannel, the DRM connectors and logind for the power watch.
DaemonSystem CreateDaemonSystem(std::uint16_t linkTcpPort, int rfcommChannel, ServiceStatusPanel& panel,
                                StatusPanel& status, SharedFlags& flags, SupportLog* log);

}  // namespace tavrel
