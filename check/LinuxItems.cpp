#include "check/LinuxItems.h"

#include <string>

#include "bluetooth/CarUnitFinder.h"
#include "check/CheckTexts.h"

namespace tavrel {

CheckLine CheckBluetoothd(const BluezObjects& bluez) {
  if (bluez.reached) return {CheckMark::Ok, "bluetoothd", CheckText(CheckTextId::BluetoothdPresent)};
  return {CheckMark::Ng, "bluetoothd", CheckText(CheckTextId::BluetoothdMissing)};
}

CheckLine CheckAdapter(const BluezObjects& bluez) {
  if (bluez.adapters.empty()) return {CheckMark::Ng, "bluetooth-radio", CheckText(CheckTextId::AdapterNone)};
  const BluezAdapter& adapter = bluez.adapters.front();
  const std::string name = adapter.name + " (" + adapter.address + ")";
  if (adapter.powered) return {CheckMark::Ok, "bluetooth-radio", CheckText(CheckTextId::AdapterPowered, {name})};
  return {CheckMark::Ng, "bluetooth-radio", CheckText(CheckTextId::AdapterOff, {name})};
}

CheckLine CheckCarUnitLinux(const BluezObjects& bluez) {
  const BluezDevice* found = nullptr;
  for (const BluezDevice& device : bluez.devices) {
    if (!device.paired || !IsCarUnitName(device.name)) continue;
    if (!found || (device.trusted && !found->trusted)) found = &device;
  }
  if (!found) return {CheckMark::Ng, "car-unit", CheckText(CheckTextId::CarUnitNoneLinux)};
  if (found->trusted)
    return {CheckMark::Ok, "car-unit", CheckText(CheckTextId::CarUnitTrusted, {found->name, found->address})};
  return {CheckMark::Ng, "car-unit",
          CheckText(CheckTextId::CarUnitNotTrusted, {found->name, found->address, found->address})};
}

CheckLine CheckUinput(PathAccess uinput) {
  switch (uinput) {
    case PathAccess::Writable: return {CheckMark::Ok, "uinput", CheckText(CheckTextId::UinputWritable)};
    case PathAccess::Denied: return {CheckMark::Ng, "uinput", CheckText(CheckTextId::UinputDenied)};
    case PathAccess::Missing: break;
  }
  return {CheckMark::Ng, "uinput", CheckText(CheckTextId::UinputMissing)};
}

std::vector<CheckLine> CheckDevicePorts(const NmeaSettings& nmea, LinuxProbe& probe) {
  std::vector<CheckLine> lines;
  for (const std::string& path : {nmea.nmeaSendComm1, nmea.nmeaSendComm2}) {
    if (path.empty()) continue;
    switch (probe.Access(path)) {
      case PathAccess::Writable:
        lines.push_back({CheckMark::Ok, "nmea-port", CheckText(CheckTextId::DevicePortWritable, {path})});
        break;
      case PathAccess::Denied:
        lines.push_back({CheckMark::Ng, "nmea-port", CheckText(CheckTextId::DevicePortDenied, {path})});
        break;
      case PathAccess::Missing:
        lines.push_back({CheckMark::Ng, "nmea-port", CheckText(CheckTextId::DevicePortMissing, {path})});
        break;
    }
  }
  if (lines.empty()) lines.push_back({CheckMark::None, "nmea-port", CheckText(CheckTextId::PortNotSet)});
  return lines;
}

CheckLine CheckGpsdFeed(const NmeaSettings& nmea) {
  if (nmea.nmeaTcpPort == 0) return {CheckMark::None, "gpsd-feed", CheckText(CheckTextId::FeedOff)};
  const std::string port = std::to_string(nmea.nmeaTcpPort);
  return {CheckMark::Ok, "gpsd-feed", CheckText(CheckTextId::FeedTcp, {port, port})};
}

CheckLine CheckInhibit(KeepAwake& inhibitor) {
  if (!inhibitor.Hold()) return {CheckMark::Ng, "inhibit", CheckText(CheckTextId::InhibitRefused)};
  inhibitor.Release();
  return {CheckMark::Ok, "inhibit", CheckText(CheckTextId::InhibitGranted)};
}

CheckLine CheckService(bool enabled, bool lingers) {
  if (!enabled) return {CheckMark::Ng, "service", CheckText(CheckTextId::ServiceDisabled)};
  return {CheckMark::Ok, "service",
          CheckText(lingers ? CheckTextId::ServiceEnabledLinger : CheckTextId::ServiceEnabled)};
}

}  // namespace tavrel
