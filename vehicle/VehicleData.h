#pragma once
#include <cstdint>

#include "vehicle/VehicleFix.h"

namespace tavrel {

// Body length of the vehicle-data command (command byte 0x31 included).
inline constexpr int VehicleDataBodyLength = 85;

// Sets the fix to its start values and stores the four decoder settings. The two counters
// are left alone: they start at 0 with the process.
void ResetVehicleFix(VehicleFix& fix, int positionRenewInterval, int degreeRenewInterval, double nsVectorAdjust,
                     double ewVectorAdjust);

// Updates the fix from the 85 body bytes of one validated vehicle-data command (body[0] is
// the command byte). Returns true exactly when it set sendReady to 1.
bool DecodeVehicleData(VehicleFix& fix, const std::uint8_t* body);

// The 8 bytes are a double's bit pattern, most significant byte first.
double ReadBigEndianDouble(const std::uint8_t* bytes);

// A heading value (1/65536 turn, counter-clockwise from east) as a compass bearing 1..360.
int HeadingValueToBearing(std::uint16_t headingValue);

// Movement since the previous dead-reckoning sample, in arc-seconds.
struct DeadReckoningDisplacement {
  double eastWest = 0.0;    // positive east
  double northSouth = 0.0;  // positive north
};

// Where the car unit puts the dead-reckoning displacements: eastWest as a big-endian IEEE 754
// single at body bytes 25-28, northSouth as one at 29-32, both in arc-seconds. That is the
// one layout in which both fit between the satellite latitude (17-24) and the time stamp
// (33-40). Should the car unit turn out to use another, this function is the one to change.
DeadReckoningDisplacement ReadDeadReckoningDisplacement(const std::uint8_t* body);

}  // namespace tavrel
