#include "check/LinuxItems.h"

#include <string>

#include "bluetooth/CarUnitFinder.h"
#include "check/CheckTexts.h"

namespace tavrel {

CheckLine CheckBluetoothd(const BluezObjects& bluez) {
  if (bluez.reached) return {CheckMark::Ok, "bluetoothd", CheckText(TextId::CheckBluetoothdPresent)};
  return {CheckMark::Ng, "bluetoothd", CheckText(TextId::CheckBluetoothdMissing)};
}

CheckLine CheckAdapter(const BluezObjects& bluez) {
  if (bluez.adapters.empty()) return {CheckMark::Ng, "bluetooth-radio", CheckText(TextId::CheckAdapterNone)};
  const BluezAdapter& adapter = bluez.adapters.front();
  const std::string name = adapter.name + " (" + adapter.address + ")";
  if (adapter.powered) return {CheckMark::Ok, "bluetooth-radio", CheckText(TextId::CheckAdapterPowered, {name})};
  return {CheckMark::Ng, "bluetooth-radio", CheckText(TextId::CheckAdapterOff, {name})};
}

CheckLine CheckCarUnitLinux(const BluezObjects& bluez) {
  const BluezDevice* found = nullptr;
  for (const BluezDevice& device : bluez.devices) {
    if (!device.paired || !IsCarUnitName(device.name)) continue;
    if (!found || (device.trusted && !found->trusted)) found = &device;
  }
  if (!found) return {CheckMark::Ng, "car-unit", CheckText(TextId::CheckCarUnitNoneLinux)};
  if (found->trusted)
    return {CheckMark::Ok, "car-unit", CheckText(TextId::CheckCarUnitTrusted, {found->name, found->address})};
  return {CheckMark::Ng, "car-unit",
          CheckText(TextId::CheckCarUnitNotTrusted, {found->name, found->address, found->address})};
}

CheckLine CheckUinput(PathAccess uinput) {
  switch (uinput) {
    case PathAccess::Writable: return {CheckMark::Ok, "uinput", CheckText(TextId::CheckUinputWritable)};
    case PathAccess::Denied: return {CheckMark::Ng, "uinput", CheckText(TextId::CheckUinputDenied)};
    case PathAccess::Missing: break;
  }
  return {CheckMark::Ng, "uinput", CheckText(TextId::CheckUinputMissing)};
}

std::vector<CheckLine> CheckDevicePorts(const NmeaSettings& nmea, LinuxProbe& probe) {
  std::vector<CheckLine> lines;
  for (const std::string& path : {nmea.nmeaSendComm1, nmea.nmeaSendComm2}) {
    if (path.empty()) continue;
    switch (probe.Access(path)) {
      case PathAccess::Writable:
        lines.push_back({CheckMark::Ok, "nmea-port", CheckText(TextId::CheckDevicePortWritable, {path})});
        break;
      case PathAccess::Denied:
        lines.push_back({CheckMark::Ng, "nmea-port", CheckText(TextId::CheckDevicePortDenied, {path})});
        break;
      case PathAccess::Missing:
        lines.push_back({CheckMark::Ng, "nmea-port", CheckText(TextId::CheckDevicePortMissing, {path})});
        break;
    }
  }
  if (lines.empty()) lines.push_back({CheckMark::None, "nmea-port", CheckText(TextId::CheckPortNotSet)});
  return lines;
}

CheckLine CheckGpsdFeed(const NmeaSettings& nmea) {
  // gpsd's udp:// source outlives a restart of this program, its tcp:// one does not: UDP first.
  if (nmea.nmeaUdpPort != 0) {
    const std::string port = std::to_string(nmea.nmeaUdpPort);
    return {CheckMark::Ok, "gpsd-feed", CheckText(TextId::CheckFeedUdp, {port, port})};
  }
  if (nmea.nmeaTcpPort != 0) {
    const std::string port = std::to_string(nmea.nmeaTcpPort);
    return {CheckMark::Ok, "gpsd-feed", CheckText(TextId::CheckFeedTcp, {port, port})};
  }
  return {CheckMark::None, "gpsd-feed", CheckText(TextId::CheckFeedOff)};
}

CheckLine CheckInhibit(KeepAwake& inhibitor) {
  if (!inhibitor.Hold()) return {CheckMark::Ng, "inhibit", CheckText(TextId::CheckInhibitRefused)};
  inhibitor.Release();
  return {CheckMark::Ok, "inhibit", CheckText(TextId::CheckInhibitGranted)};
}

CheckLine CheckService(bool enabled, bool lingers) {
  if (!enabled) return {CheckMark::Ng, "service", CheckText(TextId::CheckServiceDisabled)};
  return {CheckMark::Ok, "service",
          CheckText(lingers ? TextId::CheckServiceEnabledLinger : TextId::CheckServiceEnabled)};
}

}  // namespace tavrel
