#pragma once
// The power watch on Linux: the monitors from the DRM connectors in sysfs, the actions through
// logind. Linux only.
#include <memory>
#include <string>

#include "power/PowerWatch.h"

namespace tavrel {

// Each connected connector (/sys/class/drm/card*-*/status "connected") as a monitor of the
// size its first mode gives (the first line of `modes`, "1280x720"). sysfsRoot stands for /sys.
std::unique_ptr<MonitorList> CreateDrmMonitorList(const std::string& sysfsRoot);

// $TAVREL_SYSFS_ROOT when set (for tests), else "/sys".
std::string SysfsRoot();

// org.freedesktop.login1.Manager PowerOff, Hibernate and Suspend on the system bus, never
// interactive: logind's policy decides whether the user may. Mode 1 counts as done (1) when
// logind took the call.
std::unique_ptr<PowerActions> CreateLogindPowerActions();

}  // namespace tavrel
