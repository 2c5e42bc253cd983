#pragma once
// The items of tavreld's check that only Linux has: bluetoothd, its adapter and the car unit
// as it knows them, uinput, the serial devices' rights, the TCP feed, logind's inhibitor and
// the user unit.
#include <vector>

#include "bluetooth/BluezTransport.h"
#include "bluetooth/KeepAwake.h"
#include "check/CheckReport.h"
#include "check/LinuxProbe.h"
#include "settings/AppConfig.h"

namespace tavrel {

CheckLine CheckBluetoothd(const BluezObjects& bluez);
// The first adapter; NG when there is none or it is off.
CheckLine CheckAdapter(const BluezObjects& bluez);
// A paired device with a car unit's name; trusted, so that bluetoothd lets it use the PC's
// services without an agent.
CheckLine CheckCarUnitLinux(const BluezObjects& bluez);
CheckLine CheckUinput(PathAccess uinput);
std::vector<CheckLine> CheckDevicePorts(const NmeaSettings& nmea, LinuxProbe& probe);
CheckLine CheckGpsdFeed(const NmeaSettings& nmea);
// Asks logind for the inhibitor a link holds, and lets go of it at once.
CheckLine CheckInhibit(KeepAwake& inhibitor);
CheckLine CheckService(bool enabled, bool lingers);

}  // namespace tavrel
