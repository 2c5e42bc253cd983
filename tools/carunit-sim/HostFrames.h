#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace tavrel::sim {

// The six frames the host may send, written out here on purpose rather than taken from
// link/: the simulator is the independent peer that checks the host byte for byte.
struct HostFrame {
  std::string_view name;
  std::span<const std::uint8_t> bytes;
};

std::span<const HostFrame> HostFrames();

// The bytes of the named host frame; empty when the name is not one of the six.
std::span<const std::uint8_t> HostFrameBytes(std::string_view name);

// The name of a received frame (its wire bytes, markers included), or "UnknownFrame".
std::string_view NameHostFrame(std::span<const std::uint8_t> wire);

bool IsHostFrameName(std::string_view name);

}  // namespace tavrel::sim
