#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bluetooth/CarUnitFinder.h"

namespace tavrel::testing {

// A device Windows has paired and remembers.
inline KnownDevice Paired(std::string name, std::uint64_t address) { return {std::move(name), address, true, true}; }

// The devices Windows knows, as a fixed list walked like the real search.
class ListedDevices : public DeviceEnumerator {
 public:
  explicit ListedDevices(std::vector<KnownDevice> devices) : devices(std::move(devices)) {}
  bool First(KnownDevice& device) override { return Give(0, device); }
  bool Next(KnownDevice& device) override { return Give(position_ + 1, device); }
  void Close() override { ++closes; }

  std::vector<KnownDevice> devices;
  int closes = 0;
  std::size_t looked = 0;  // devices handed out

 private:
  bool Give(std::size_t at, KnownDevice& device) {
    position_ = at;
    if (at >= devices.size()) return false;
    ++looked;
    device = devices[at];
    return true;
  }
  std::size_t position_ = 0;
};

}  // namespace tavrel::testing
