#pragma once
#include <cstdint>

namespace tavrel {

// The one current position of the process, kept up to date by DecodeVehicleData and written
// out by the NMEA writer. Never reset while the program runs.
struct VehicleFix {
  double latitude = 0.0;   // degrees, north positive
  double longitude = 0.0;  // degrees, east positive
  double altitude = 0.0;   // metres
  double bearing = 0.0;    // whole compass degrees 1..360 once set
  double speed = 0.0;      // km/h
  std::uint8_t validityFlags = 0;
  std::uint8_t modeFlags = 0;
  int sendReady = 0;
  double previousTimestamp = -1.0;
  int bearingCounter = 0;
  int sendCounter = 0;
  // Decoder settings, stored by ResetVehicleFix at start-up.
  int positionRenewInterval = 1;
  int degreeRenewInterval = 1;
  double nsVectorAdjust = 1.025;
  double ewVectorAdjust = 1.025;
};

}  // namespace tavrel
