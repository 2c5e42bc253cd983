#pragma once
#include "tools/carunit-sim/VehiclePayload.h"

namespace tavrel::sim {

// A car driving on a flat earth patch, sampled five times a second: the source of the
// satellite route and of the dead-reckoning displacements.
class DriveModel {
 public:
  static constexpr double SampleSeconds = 0.2;

  // Starts standing at the given place (degrees), facing the bearing (degrees from north).
  DriveModel(double latitude = 35.68, double longitude = 139.77, double bearing = 90.0, double altitude = 40.0);

  // One sample later: speed moves toward targetKmh within the car's acceleration, the
  // bearing turns by turnDegPerSecond, and the position follows.
  void Advance(double targetKmh, double turnDegPerSecond);

  VehicleSample Satellite() const;
  // The movement of the last Advance, as the car unit's dead reckoning reports it.
  VehicleSample DeadReckoning() const;
  VehicleSample NoData() const;

  double Latitude() const { return latitude_; }
  double Longitude() const { return longitude_; }
  double Bearing() const { return bearing_; }
  double Time() const { return time_; }

 private:
  double latitude_, longitude_, bearing_, altitude_;
  double speedKmh_ = 0;
  double time_ = 0;
  double lastEastArcSec_ = 0, lastNorthArcSec_ = 0;
};

}  // namespace tavrel::sim
