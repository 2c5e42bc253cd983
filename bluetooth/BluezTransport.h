#pragma once
// The car unit through bluetoothd: the host's listening cycle as an RFCOMM profile registered
// over D-Bus (sd-bus, the system bus or DBUS_SYSTEM_BUS_ADDRESS). Linux only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/StatusPanel.h"
#include "bluetooth/HostTransport.h"

namespace tavrel {

// The service class of the Windows service record, which the car unit looks for.
inline constexpr std::string_view TavrelServiceUuid = "06d12392-19da-11e1-b377-000c29c2b35c";
// The record's instance name, the profile's Name.
inline constexpr std::string_view TavrelServiceName = "Tavrel host win";
inline constexpr std::string_view ProfileObjectPath = "/org/tavrel/profile";

// FindCarUnit: the first device bluetoothd lists (ObjectManager.GetManagedObjects on "/") that
// is paired and named as a car unit. Startup .. RegisterService: ProfileManager1.RegisterProfile
// on /org/bluez with Role "server", RequireAuthentication `authenticate` (bt_authenticate),
// RequireAuthorization false (no agent is asked: the peer is checked here) and Channel
// `channel`; a start that fails closes its bus connection at once.
// WaitReadable: Profile1.NewConnection from bluetoothd (the current owner of org.bluez; any
// other caller is refused) with a descriptor that is a connected stream socket, set blocking,
// for a device that is paired and named as a car unit at that moment (Properties.GetAll,
// answered within a second); anything else is ended at once, shown as refused, and the wait
// goes on. Every descriptor is shut down before it is closed: bluetoothd keeps its own copy.
// RequestDisconnection ends every descriptor of the device before it answers (the linked one
// is shut down, so the worker sees the link lost); Release and a new owner of org.bluez fail
// the cycle, so that the host registers again after its rest.
std::unique_ptr<HostTransport> CreateBluezTransport(int channel, bool authenticate, StatusPanel& status,
                                                    std::function<void(const std::string&)> diagnostic);

// What bluetoothd knows, for the check: its adapters and devices (GetManagedObjects on "/").
struct BluezAdapter {
  std::string name;  // hci0
  std::string address;
  bool powered = false;
  bool operator==(const BluezAdapter&) const = default;
};
struct BluezDevice {
  std::string name;  // its own, else the alias
  std::string address;
  bool paired = false;
  bool trusted = false;
  bool operator==(const BluezDevice&) const = default;
};
struct BluezObjects {
  bool reached = false;  // bluetoothd answered on the system bus
  std::vector<BluezAdapter> adapters;
  std::vector<BluezDevice> devices;
};
BluezObjects ListBluezObjects();

// "AA:BB:CC:DD:EE:FF" to a 48-bit address; false for any other text.
bool ParseBluetoothAddress(std::string_view text, std::uint64_t& address);

}  // namespace tavrel
