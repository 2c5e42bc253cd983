#include "check/BluetoothItems.h"

#include <cstdio>

#include "bluetooth/HeadsetService.h"
#include "check/CheckTexts.h"

namespace tavrel {

std::string BluetoothAddressText(std::uint64_t address) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", unsigned(address >> 40 & 0xFF),
                unsigned(address >> 32 & 0xFF), unsigned(address >> 24 & 0xFF), unsigned(address >> 16 & 0xFF),
                unsigned(address >> 8 & 0xFF), unsigned(address & 0xFF));
  return text;
}

CheckLine CheckBluetoothRadio(RadioState radio) {
  switch (radio) {
    case RadioState::On: return {CheckMark::Ok, "bluetooth-radio", CheckText(TextId::CheckRadioOn)};
    case RadioState::Off: return {CheckMark::Ng, "bluetooth-radio", CheckText(TextId::CheckRadioOff)};
    case RadioState::None: break;
  }
  return {CheckMark::Ng, "bluetooth-radio", CheckText(TextId::CheckRadioNone)};
}

CheckLine CheckCarUnit(DeviceEnumerator& devices, bool btAuthenticate) {
  KnownDevice device;
  KnownDevice carUnit;
  bool found = false;
  for (bool more = devices.First(device); more; more = devices.Next(device)) {
    // An authenticated one first: a stale remembered record beside it does not matter.
    if (IsCarUnit(device) && (!found || device.authenticated)) {
      found = true;
      carUnit = device;
      if (device.authenticated) break;
    }
  }
  devices.Close();
  if (!found) return {CheckMark::Ng, "car-unit", CheckText(TextId::CheckCarUnitNone)};
  const std::string address = BluetoothAddressText(carUnit.address);
  if (carUnit.authenticated)
    return {CheckMark::Ok, "car-unit", CheckText(TextId::CheckCarUnitAuthenticated, {carUnit.name, address})};
  if (!btAuthenticate)
    return {CheckMark::Ok, "car-unit", CheckText(TextId::CheckCarUnitNotAuthenticatedAllowed, {carUnit.name, address})};
  return {CheckMark::Ng, "car-unit", CheckText(TextId::CheckCarUnitNotAuthenticated, {carUnit.name, address})};
}

CheckLine CheckHandsFree(ServiceControl& control) {
  const std::optional<std::string_view> name = ChooseHeadsetService(control);
  if (!name) return {CheckMark::Ng, "hands-free", CheckText(TextId::CheckHandsFreeUnknown, {HeadsetServiceName})};
  if (name->empty()) return {CheckMark::None, "hands-free", CheckText(TextId::CheckHandsFreeNone)};
  std::uint32_t state = 0;
  bool known = false;
  if (ServiceControl::Handle manager = control.OpenManager()) {
    if (ServiceControl::Handle service =
            control.OpenNamedService(manager, *name, ServiceControl::Access::StopAndQuery)) {
      known = control.QueryState(service, state);
      control.Close(service);
    }
    control.Close(manager);
  }
  if (!known) return {CheckMark::Ng, "hands-free", CheckText(TextId::CheckHandsFreeUnknown, {*name})};
  const std::string service(*name);
  if (state == static_cast<std::uint32_t>(ServiceControl::State::Running))
    return {CheckMark::Ok, "hands-free", CheckText(TextId::CheckHandsFreeRunning, {service})};
  return {CheckMark::Ok, "hands-free", CheckText(TextId::CheckHandsFreeStopped, {service})};
}

}  // namespace tavrel
