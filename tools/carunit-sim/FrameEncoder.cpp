#include "tools/carunit-sim/FrameEncoder.h"

#include <cstdio>

#include "link/testing/CarUnitFrames.h"

namespace tavrel::sim {

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> body, bool corruptChecksum) {
  return testing::WireFrame({body.begin(), body.end()}, corruptChecksum ? 0x01 : 0x00, EscapeFiller);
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
