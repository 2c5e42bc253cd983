#include "tools/carunit-sim/VehiclePayload.h"

#include <bit>
#include <cmath>

namespace tavrel::sim {

void PutBigEndianDouble(std::uint8_t* at, double value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 7; i >= 0; --i, bits >>= 8) at[i] = static_cast<std::uint8_t>(bits);
}

void PutBigEndianFloat(std::uint8_t* at, float value) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 3; i >= 0; --i, bits >>= 8) at[i] = static_cast<std::uint8_t>(bits);
}

void PutBigEndian16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void WriteDeadReckoningDisplacements(std::uint8_t* body, float eastWest, float northSouth) {
  PutBigEndianFloat(body + 25, eastWest);
  PutBigEndianFloat(body + 29, northSouth);
}

std::uint16_t BearingToHeadingValue(double bearingDegrees) {
  double turns = (90.0 - bearingDegrees) / 360.0;
  turns -= std::floor(turns);
  auto h = static_cast<std::uint16_t>(static_cast<long>(std::lround(turns * 65536.0)) & 0xFFFF);
  return h == 0x4000 ? 0x4001 : h;
}

VehicleBody BuildVehicleBody(const VehicleSample& s) {
  VehicleBody body{};
  body[0] = 0x31;
  switch (s.mode) {
    case VehicleMode::Satellite:
      body[1] = 0xF0;  // satellite position valid, dead reckoning valid too
      body[5] = 0x80;  // satellite mode
      PutBigEndianDouble(&body[9], s.longitudeArcSec);
      PutBigEndianDouble(&body[17], s.latitudeArcSec);
      PutBigEndianDouble(&body[33], s.timestamp);
      PutBigEndian16(&body[49], static_cast<std::uint16_t>(s.altitude));
      PutBigEndian16(&body[53], s.speedKmh);
      PutBigEndian16(&body[59], s.headingValue);
      break;
    case VehicleMode::DeadReckoning:
      body[1] = 0x70;  // no satellite position; dead-reckoning bits 4-6 all valid
      body[5] = 0x00;  // dead-reckoning mode
      WriteDeadReckoningDisplacements(body.data(), s.eastWestArcSec, s.northSouthArcSec);
      PutBigEndianDouble(&body[33], s.timestamp);
      PutBigEndian16(&body[51], s.headingValue);
      PutBigEndian16(&body[53], s.speedKmh);
      break;
    case VehicleMode::NoData: PutBigEndianDouble(&body[33], s.timestamp); break;
  }
  return body;
}

}  // namespace tavrel::sim
