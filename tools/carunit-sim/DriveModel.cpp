#include "tools/carunit-sim/DriveModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrel::sim {

namespace {
constexpr double MetresPerDegree = 111320.0;
constexpr double AccelKmhPerSecond = 4.0;
constexpr double BrakeKmhPerSecond = 8.0;
double Radians(double deg) { return deg * std::numbers::pi / 180.0; }
}  // namespace

DriveModel::DriveModel(double latitude, double longitude, double bearing, double altitude)
    : latitude_(latitude), longitude_(longitude), bearing_(bearing), altitude_(altitude) {}

void DriveModel::Advance(double targetKmh, double turnDegPerSecond) {
  double step = (targetKmh > speedKmh_ ? AccelKmhPerSecond : BrakeKmhPerSecond) * SampleSeconds;
  speedKmh_ = targetKmh > speedKmh_ ? std::min(targetKmh, speedKmh_ + step) : std::max(targetKmh, speedKmh_ - step);
  if (speedKmh_ > 0) bearing_ = std::fmod(bearing_ + turnDegPerSecond * SampleSeconds + 360.0, 360.0);
  double metres = speedKmh_ / 3.6 * SampleSeconds;
  double north = metres * std::cos(Radians(bearing_));
  double east = metres * std::sin(Radians(bearing_));
  double dLat = north / MetresPerDegree;
  double dLon = east / (MetresPerDegree * std::cos(Radians(latitude_)));
  latitude_ += dLat;
  longitude_ += dLon;
  lastNorthArcSec_ = dLat * 3600.0;
  lastEastArcSec_ = dLon * 3600.0;
  time_ += SampleSeconds;
  // A gentle hill, so the altitude changes too.
  altitude_ = 40.0 + 12.0 * std::sin(time_ / 40.0);
}

VehicleSample DriveModel::Satellite() const {
  VehicleSample s;
  s.mode = VehicleMode::Satellite;
  s.latitudeArcSec = latitude_ * 3600.0;
  s.longitudeArcSec = longitude_ * 3600.0;
  s.timestamp = time_;
  s.altitude = static_cast<std::int16_t>(std::lround(altitude_));
  s.headingValue = BearingToHeadingValue(bearing_);
  s.speedKmh = static_cast<std::uint16_t>(std::lround(speedKmh_));
  return s;
}

VehicleSample DriveModel::DeadReckoning() const {
  VehicleSample s = Satellite();
  s.mode = VehicleMode::DeadReckoning;
  s.latitudeArcSec = s.longitudeArcSec = 0;
  s.eastWestArcSec = static_cast<float>(lastEastArcSec_);
  s.northSouthArcSec = static_cast<float>(lastNorthArcSec_);
  return s;
}

VehicleSample DriveModel::NoData() const {
  VehicleSample s;
  s.mode = VehicleMode::NoData;
  s.timestamp = time_;
  return s;
}

}  // namespace tavrel::sim
