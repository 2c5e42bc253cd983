#pragma once
#include <cstddef>
#include <string_view>

namespace tavrel {

// A serial port is opened through its device path "\\.\" + name, held in a buffer of 4096
// characters: at most 4095 and the terminator.
inline constexpr std::size_t DevicePathCapacity = 4096;

// Writes "\\.\" + name and a terminator into path (capacity characters). A name too long for
// it leaves path empty and returns false: a cut name could open a different device.
template <typename Char>
bool FormDevicePath(std::basic_string_view<Char> name, Char* path, std::size_t capacity) {
  constexpr Char Prefix[] = {'\\', '\\', '.', '\\'};
  constexpr std::size_t PrefixLength = sizeof Prefix / sizeof Prefix[0];
  if (capacity == 0) return false;
  path[0] = 0;
  if (name.size() >= capacity - 1 || PrefixLength + name.size() > capacity - 1) return false;
  for (std::size_t i = 0; i < PrefixLength; ++i) path[i] = Prefix[i];
  for (std::size_t i = 0; i < name.size(); ++i) path[PrefixLength + i] = name[i];
  path[PrefixLength + name.size()] = 0;
  return true;
}

}  // namespace tavrel
