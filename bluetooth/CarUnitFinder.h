#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The car unit the host serves. Only a peer whose address matches it may connect.
struct CarUnit {
  std::string name;                   // shown on the car unit line (UTF-8)
  std::uint64_t address = 0;          // Bluetooth address (48 bits), or an IPv4 network
  std::uint64_t addressMask = ~0ull;  // bits of a peer address that must equal `address`

  bool Accepts(std::uint64_t peerAddress) const { return (peerAddress & addressMask) == address; }
};

// A device of the search, with what its record says Windows knows of it. The search lists
// devices Windows has only seen too; anyone can give a phone a car unit's name.
struct KnownDevice {
  std::string name;  // UTF-8
  std::uint64_t address = 0;
  bool authenticated = false;  // paired (fAuthenticated)
  bool remembered = false;     // remembered (fRemembered)
  bool connected = false;      // connected now (fConnected); says nothing about pairing

  bool Paired() const { return authenticated || remembered; }
};

// The device search as FindCarUnit walks it (BluetoothFindFirstDevice and friends).
class DeviceEnumerator {
 public:
  virtual ~DeviceEnumerator() = default;
  // False when there is no radio or no known device; nothing needs closing then.
  virtual bool First(KnownDevice& device) = 0;
  virtual bool Next(KnownDevice& device) = 0;
  virtual void Close() = 0;
};

// Car unit names begin with "SPH-DA0" or "SPH-DA99"; case matters, anything may follow.
bool IsCarUnitName(std::string_view name);

// A car unit: a device Windows has paired or remembers, with a car unit's name. Any other
// device is passed over as if it were not listed.
bool IsCarUnit(const KnownDevice& device);

// Takes the first car unit in the order Windows lists the devices.
bool FindCarUnit(DeviceEnumerator& devices, CarUnit& carUnit);

// For a peer that is not the car unit found: a car unit at that address, looked up in the
// same search. False when there is none.
bool FindKnownCarUnit(DeviceEnumerator& devices, std::uint64_t address, CarUnit& carUnit);

}  // namespace tavrel
