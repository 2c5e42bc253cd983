#include "vehicle/VehicleData.h"

#include <bit>

namespace tavrel {
namespace {

constexpr std::uint16_t NoHeading = 0x4000;
constexpr double NoTimestamp = -1.0;
// The double nearest 1/3600: displacements are multiplied by it, not divided by 3600.
constexpr double ArcSecondsToDegrees = 0.0002777777777777778;

std::uint16_t ReadBigEndianU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::uint32_t ReadBigEndianU32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

float ReadBigEndianFloat(const std::uint8_t* bytes) { return std::bit_cast<float>(ReadBigEndianU32(bytes)); }

bool SatelliteUpdate(VehicleFix& fix, const std::uint8_t* body) {
  fix.latitude = ReadBigEndianDouble(body + 17) / 3600.0;
  fix.longitude = ReadBigEndianDouble(body + 9) / 3600.0;
  fix.altitude = static_cast<std::int16_t>(ReadBigEndianU16(body + 49));
  const std::uint16_t heading = ReadBigEndianU16(body + 59);
  if (heading != NoHeading) fix.bearing = HeadingValueToBearing(heading);
  fix.speed = ReadBigEndianU16(body + 53);
  // A following dead-reckoning period counts from zero.
  fix.bearingCounter = 0;
  fix.sendReady = 1;
  fix.sendCounter = 0;
  return true;
}

bool DeadReckoningUpdate(VehicleFix& fix, const std::uint8_t* body) {
  const double timestamp = ReadBigEndianDouble(body + 33);
  const double elapsed = fix.previousTimestamp == NoTimestamp ? 0.0 : timestamp - fix.previousTimestamp;
  fix.previousTimestamp = timestamp;
  // The first sample after start-up or after no data only sets the time base; a repeated
  // sample adds nothing. A difference that is not a number counts as a new sample.
  if (elapsed != 0.0) {
    const DeadReckoningDisplacement moved = ReadDeadReckoningDisplacement(body);
    fix.latitude = fix.latitude + (moved.northSouth * ArcSecondsToDegrees) * fix.nsVectorAdjust;
    fix.longitude = fix.longitude + (moved.eastWest * ArcSecondsToDegrees) * fix.ewVectorAdjust;
  }
  fix.bearingCounter = fix.bearingCounter + 1;
  if (fix.bearingCounter >= fix.degreeRenewInterval) {
    fix.bearingCounter = 0;
    const std::uint16_t heading = ReadBigEndianU16(body + 51);
    if (heading != NoHeading) fix.bearing = HeadingValueToBearing(heading);
  }
  fix.speed = ReadBigEndianU16(body + 53);
  fix.sendCounter = fix.sendCounter + 1;
  if (fix.sendCounter < fix.positionRenewInterval) {
    fix.sendReady = 0;
    return false;
  }
  fix.sendReady = 1;
  fix.sendCounter = 0;
  return true;
}

}  // namespace

void ResetVehicleFix(VehicleFix& fix, int positionRenewInterval, int degreeRenewInterval, double nsVectorAdjust,
                     double ewVectorAdjust) {
  fix.latitude = 0.0;
  fix.longitude = 0.0;
  fix.altitude = 0.0;
  fix.bearing = 0.0;
  fix.speed = 0.0;
  fix.previousTimestamp = NoTimestamp;
  fix.sendReady = 0;
  fix.validityFlags = 0;
  fix.modeFlags = 0;
  fix.positionRenewInterval = positionRenewInterval;
  fix.degreeRenewInterval = degreeRenewInterval;
  fix.nsVectorAdjust = nsVectorAdjust;
  fix.ewVectorAdjust = ewVectorAdjust;
}

bool DecodeVehicleData(VehicleFix& fix, const std::uint8_t* body) {
  fix.validityFlags = body[1];
  fix.modeFlags = body[5];
  if ((fix.validityFlags & 0xF0) == 0) {
    fix.previousTimestamp = NoTimestamp;
    fix.speed = 0.0;
    fix.sendReady = 0;
    return false;
  }
  if (fix.modeFlags & 0x80) {
    if (!(fix.validityFlags & 0x80)) {
      fix.sendReady = 0;
      return false;
    }
    return SatelliteUpdate(fix, body);
  }
  if ((fix.validityFlags & 0x70) != 0x70) {
    fix.sendReady = 0;
    return false;
  }
  return DeadReckoningUpdate(fix, body);
}

double ReadBigEndianDouble(const std::uint8_t* bytes) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | bytes[i];
  return std::bit_cast<double>(bits);
}

int HeadingValueToBearing(std::uint16_t headingValue) {
  const std::int32_t q = ((0x4000 - static_cast<std::int32_t>(headingValue)) * 360) / 65536;
  std::int32_t b = q + 360;
  while (b > 360) b -= 360;
  while (b < 0) b += 360;
  return b;
}

DeadReckoningDisplacement ReadDeadReckoningDisplacement(const std::uint8_t* body) {
  return {ReadBigEndianFloat(body + 25), ReadBigEndianFloat(body + 29)};
}

}  // namespace tavrel
