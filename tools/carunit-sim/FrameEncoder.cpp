#include "tools/carunit-sim/FrameEncoder.h"

#include <cstdio>

namespace tavrel::sim {

std::uint8_t BodyChecksum(std::span<const std::uint8_t> body) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : body) sum ^= b;
  return sum;
}

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> body, bool corruptChecksum) {
  std::vector<std::uint8_t> wire{Marker, 0x02};
  auto put = [&](std::uint8_t b) {
    wire.push_back(b);
    if (b == Marker) wire.push_back(EscapeFiller);
  };
  for (std::uint8_t b : body) put(b);
  std::uint8_t sum = BodyChecksum(body);
  put(corruptChecksum ? static_cast<std::uint8_t>(sum ^ 0x01) : sum);
  wire.push_back(Marker);
  wire.push_back(0x03);
  return wire;
}

std::vector<std::uint8_t> RawFrame(std::span<const std::uint8_t> body, std::uint8_t checksum) {
  std::vector<std::uint8_t> wire;
  wire.reserve(body.size() + 5);
  wire.push_back(Marker);
  wire.push_back(0x02);
  for (std::uint8_t b : body) wire.push_back(b);
  wire.push_back(checksum);
  wire.push_back(Marker);
  wire.push_back(0x03);
  return wire;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  char hex[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    if (i) out += ' ';
    out += hex;
  }
  return out;
}

std::string CommandName(std::uint8_t command) {
  switch (command) {
    case 0x61: return "KeepAliveRequest";
    case 0x31: return "VehicleData";
    case 0x41: return "ButtonCommand";
    case 0x43: return "TouchCommand";
    case 0x51: return "MediaCommand";
    default: {
      char name[16];
      std::snprintf(name, sizeof name, "Command%02X", command);
      return name;
    }
  }
}

}  // namespace tavrel::sim
