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

// A device Windows already knows (paired or remembered).
struct KnownDevice {
  std::string name;  // UTF-8
  std::uint64_t address = 0;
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

// Takes the first known device, in the order Windows lists them, whose name is a car unit's.
bool FindCarUnit(DeviceEnumerator& devices, CarUnit& carUnit);

// For a peer that is not the car unit found: a car unit Windows knows at that address, looked
// up in the same search. False when no known device there has a car unit's name.
bool FindKnownCarUnit(DeviceEnumerator& devices, std::uint64_t address, CarUnit& carUnit);

}  // namespace tavrel
