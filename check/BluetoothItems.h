#pragma once
// The Bluetooth items of the Windows check: the radio, the car unit's pairing, the hands-free
// service.
#include <cstdint>
#include <string>

#include "bluetooth/CarUnitFinder.h"
#include "bluetooth/ServiceControl.h"
#include "check/CheckProbe.h"
#include "check/CheckReport.h"

namespace tavrel {

// "XX:XX:XX:XX:XX:XX", the most significant byte first, as Windows' settings show it.
std::string BluetoothAddressText(std::uint64_t address);

CheckLine CheckBluetoothRadio(RadioState radio);
// The first device with a car unit's name that Windows has paired or remembers; with
// bt_authenticate on, one that is not authenticated cannot connect.
CheckLine CheckCarUnit(DeviceEnumerator& devices, bool btAuthenticate);
// The service the host thread controls ("BthHFSrv", else "BTAGService") and its state.
CheckLine CheckHandsFree(ServiceControl& control);

}  // namespace tavrel
