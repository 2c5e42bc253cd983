#pragma once
#include <array>
#include <cstdint>

namespace tavrel::sim {

inline constexpr int VehicleBodyLength = 85;
using VehicleBody = std::array<std::uint8_t, VehicleBodyLength>;

enum class VehicleMode { Satellite, DeadReckoning, NoData };

// One vehicle-data command as the car unit reports it five times a second.
struct VehicleSample {
  VehicleMode mode = VehicleMode::Satellite;
  double longitudeArcSec = 0;  // satellite: east positive
  double latitudeArcSec = 0;   // satellite: north positive
  float eastWestArcSec = 0;    // dead reckoning: movement since the previous sample
  float northSouthArcSec = 0;
  double timestamp = 0;            // seconds; the host only compares it with the previous one
  std::int16_t altitude = 0;       // metres
  std::uint16_t headingValue = 0;  // 1/65536 turn, counter-clockwise from east
  std::uint16_t speedKmh = 0;
};

// Body bytes 0..84 (byte 0 the command 0x31); numbers big-endian, bytes not read left 0.
VehicleBody BuildVehicleBody(const VehicleSample& sample);

// The dead-reckoning displacements: eastWest as a big-endian IEEE 754 single at body bytes
// 25-28 and northSouth as one at 29-32, both in arc-seconds. This is the one layout in which
// both fit the eight bytes between the satellite position and the time stamp (33-40); the
// host's decoder reads them from the same place, so a different layout is an edit here and
// there only.
void WriteDeadReckoningDisplacements(std::uint8_t* body, float eastWest, float northSouth);

// A compass bearing (degrees clockwise from north) as a heading value. Due north would be
// 0x4000, which the protocol reserves for "no heading", so it is sent as 0x4001 instead.
std::uint16_t BearingToHeadingValue(double bearingDegrees);

void PutBigEndianDouble(std::uint8_t* at, double value);
void PutBigEndianFloat(std::uint8_t* at, float value);
void PutBigEndian16(std::uint8_t* at, std::uint16_t value);

}  // namespace tavrel::sim
