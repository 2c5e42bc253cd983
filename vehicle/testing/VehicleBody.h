#pragma once
#include <array>
#include <bit>
#include <cstdint>

#include "vehicle/VehicleData.h"

namespace tavrel::testing {

// Builds the 85 body bytes of a vehicle-data command the way the car unit lays them out.
class VehicleBody {
 public:
  VehicleBody() { bytes_[0] = 0x31; }

  static VehicleBody Satellite(double latitudeArcSec, double longitudeArcSec) {
    VehicleBody body;
    body.Flags(0x80, 0x80).Double(17, latitudeArcSec).Double(9, longitudeArcSec);
    return body;
  }
  static VehicleBody DeadReckoning(double timestamp, float eastWest, float northSouth) {
    VehicleBody body;
    body.Flags(0x70, 0x00).Double(33, timestamp).Float(25, eastWest).Float(29, northSouth);
    return body;
  }

  VehicleBody& Flags(std::uint8_t validity, std::uint8_t mode) {
    bytes_[1] = validity;
    bytes_[5] = mode;
    return *this;
  }
  VehicleBody& U16(int at, std::uint16_t value) {
    bytes_[at] = static_cast<std::uint8_t>(value >> 8);
    bytes_[at + 1] = static_cast<std::uint8_t>(value);
    return *this;
  }
  VehicleBody& Altitude(std::int16_t metres) { return U16(49, static_cast<std::uint16_t>(metres)); }
  VehicleBody& Speed(std::uint16_t kmh) { return U16(53, kmh); }
  VehicleBody& SatelliteHeading(std::uint16_t value) { return U16(59, value); }
  VehicleBody& DeadReckoningHeading(std::uint16_t value) { return U16(51, value); }
  VehicleBody& Double(int at, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes_[at + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    return *this;
  }
  VehicleBody& Float(int at, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
    return *this;
  }

  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t& operator[](int at) { return bytes_[at]; }

 private:
  std::array<std::uint8_t, VehicleDataBodyLength> bytes_{};
};

}  // namespace tavrel::testing
