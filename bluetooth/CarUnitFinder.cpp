#include "bluetooth/CarUnitFinder.h"

namespace tavrel {

bool IsCarUnitName(std::string_view name) { return name.starts_with("SPH-DA0") || name.starts_with("SPH-DA99"); }

bool IsCarUnit(const KnownDevice& device) { return device.Paired() && IsCarUnitName(device.name); }

bool FindCarUnit(DeviceEnumerator& devices, CarUnit& carUnit) {
  KnownDevice device;
  if (!devices.First(device)) return false;
  while (!IsCarUnit(device)) {
    if (!devices.Next(device)) {
      devices.Close();
      return false;
    }
  }
  devices.Close();
  carUnit = CarUnit{device.name, device.address};
  return true;
}

bool FindKnownCarUnit(DeviceEnumerator& devices, std::uint64_t address, CarUnit& carUnit) {
  KnownDevice device;
  if (!devices.First(device)) return false;
  bool found = false;
  do {
    if (device.address == address && IsCarUnit(device)) {
      carUnit = CarUnit{device.name, device.address};
      found = true;
    }
  } while (!found && devices.Next(device));
  devices.Close();
  return found;
}

}  // namespace tavrel
