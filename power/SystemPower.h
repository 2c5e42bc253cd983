#pragma once
// The power watch on Linux: the monitors from the DRM connectors in sysfs, the actions through
// logind. Linux only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "power/PowerWatch.h"

namespace tavrel {

// Each connected connector (/sys/class/drm/card*-*/status "connected") as a monitor of the
// size its first mode gives (the first line of `modes`, "1280x720"). sysfsRoot stands for /sys.
std::unique_ptr<MonitorList> CreateDrmMonitorList(const std::string& sysfsRoot);

// The screen size an EDID block gives, in millimetres: its first detailed timing descriptor's
// image size (bytes 66-68) when it has one, else bytes 21 and 22 (centimetres); false for a
// block without either or that is no EDID.
bool EdidScreenSize(const std::vector<std::uint8_t>& edid, int& widthMm, int& heightMm);

// The car unit's screen size in millimetres: the EDID (`edid`) of the first connected
// connector whose first mode is a car unit's. False when none gives one.
bool CarUnitScreenSize(const std::string& sysfsRoot, int& widthMm, int& heightMm);

// $TAVREL_SYSFS_ROOT when set (for tests), else "/sys".
std::string SysfsRoot();

// org.freedesktop.login1.Manager PowerOff, Hibernate and Suspend on the system bus, never
// interactive: logind's policy decides whether the user may. Mode 1 counts as done (1) when
// logind took the call.
std::unique_ptr<PowerActions> CreateLogindPowerActions();

}  // namespace tavrel
