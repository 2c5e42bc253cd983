#include "tools/carunit-sim/VehiclePayload.h"

#include <bit>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tools/carunit-sim/DriveModel.h"

namespace tavrel::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes At(const VehicleBody& body, int from, int count) {
  return Bytes(body.begin() + from, body.begin() + from + count);
}

float ReadFloat(const VehicleBody& body, int at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = bits << 8 | body[at + i];
  return std::bit_cast<float>(bits);
}

double ReadDouble(const VehicleBody& body, int at) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | body[at + i];
  return std::bit_cast<double>(bits);
}

// The host's reading of a heading value, written out independently.
int HeadingValueToBearing(std::uint16_t h) {
  int b = ((0x4000 - static_cast<int>(h)) * 360) / 65536 + 360;
  while (b > 360) b -= 360;
  while (b < 0) b += 360;
  return b;
}

TEST(VehiclePayloadTest, SatelliteBodyMatchesTheWorkedExample) {
  VehicleSample s;
  s.mode = VehicleMode::Satellite;
  s.longitudeArcSec = 503172.0;
  s.latitudeArcSec = 128448.0;
  s.altitude = 40;
  s.speedKmh = 36;
  s.headingValue = 0x0000;
  VehicleBody body = BuildVehicleBody(s);
  EXPECT_EQ(0x31, body[0]);
  EXPECT_EQ(0x80, body[1] & 0x80);
  EXPECT_EQ(0x80, body[5] & 0x80);
  EXPECT_EQ((Bytes{0x41, 0x1E, 0xB6, 0x10, 0, 0, 0, 0}), At(body, 9, 8));
  EXPECT_EQ((Bytes{0x40, 0xFF, 0x5C, 0x00, 0, 0, 0, 0}), At(body, 17, 8));
  EXPECT_EQ((Bytes{0x00, 0x28}), At(body, 49, 2));
  EXPECT_EQ((Bytes{0x00, 0x24}), At(body, 53, 2));
  EXPECT_EQ((Bytes{0x00, 0x00}), At(body, 59, 2));
}

TEST(VehiclePayloadTest, DeadReckoningBodyPutsFloatDisplacementsBeforeTheTimeStamp) {
  VehicleSample s;
  s.mode = VehicleMode::DeadReckoning;
  s.eastWestArcSec = 1.5f;
  s.northSouthArcSec = -0.25f;
  s.timestamp = 12.5;
  s.headingValue = 0x2000;
  s.speedKmh = 0xFFFF;
  s.altitude = -1;  // not part of a dead-reckoning report
  VehicleBody body = BuildVehicleBody(s);
  EXPECT_EQ(0x70, body[1] & 0xF0) << "bits 4-6 set, bit 7 clear";
  EXPECT_EQ(0x00, body[5] & 0x80) << "dead-reckoning mode";
  EXPECT_EQ((Bytes{0x3F, 0xC0, 0x00, 0x00}), At(body, 25, 4));        // eastWest 1.5
  EXPECT_EQ((Bytes{0xBE, 0x80, 0x00, 0x00}), At(body, 29, 4));        // northSouth -0.25
  EXPECT_EQ((Bytes{0x40, 0x29, 0, 0, 0, 0, 0, 0}), At(body, 33, 8));  // 12.5
  EXPECT_EQ((Bytes{0x20, 0x00}), At(body, 51, 2));
  EXPECT_EQ((Bytes{0xFF, 0xFF}), At(body, 53, 2));
  EXPECT_EQ((Bytes(8, 0)), At(body, 9, 8)) << "no satellite position";
  EXPECT_EQ((Bytes(8, 0)), At(body, 17, 8));
  EXPECT_EQ((Bytes{0, 0}), At(body, 49, 2));
  EXPECT_EQ((Bytes{0, 0}), At(body, 59, 2));
}

TEST(VehiclePayloadTest, NoDataBodyClearsTheValidityBits) {
  VehicleSample s;
  s.mode = VehicleMode::NoData;
  s.speedKmh = 50;
  VehicleBody body = BuildVehicleBody(s);
  EXPECT_EQ(0x31, body[0]);
  EXPECT_EQ(0x00, body[1] & 0xF0);
}

TEST(VehiclePayloadTest, HeadingValuesCountCounterClockwiseFromEast) {
  const struct {
    double bearing;
    std::uint16_t value;
  } table[] = {{90, 0x0000},  {45, 0x2000},  {0, 0x4001},   {360, 0x4001},
               {315, 0x6000}, {270, 0x8000}, {180, 0xC000}, {135, 0xE000}};
  for (auto& row : table) EXPECT_EQ(row.value, BearingToHeadingValue(row.bearing)) << row.bearing;
  // The host reads every encoded bearing back within a degree, and never as "no heading".
  for (double b = 0; b < 360; b += 0.25) {
    std::uint16_t h = BearingToHeadingValue(b);
    EXPECT_NE(0x4000, h);
    int back = HeadingValueToBearing(h);
    double diff = std::fabs(std::remainder(back - b, 360.0));
    EXPECT_LE(diff, 1.0) << b;
  }
}

// The drive is what the route scenarios send: it must really change heading and speed, and
// its dead-reckoning displacements must add up to the distance actually driven.
TEST(DriveModelTest, DisplacementsFollowTheCarAndTheRouteTurns) {
  DriveModel drive(35.68, 139.77, 90.0);
  std::set<std::uint16_t> headings;
  std::set<std::uint16_t> speeds;
  double east = 0, north = 0;
  const double lat0 = drive.Latitude(), lon0 = drive.Longitude();
  for (int i = 0; i < 300; ++i) {
    drive.Advance(i < 150 ? 50 : 30, i >= 100 && i < 130 ? 15 : 0);
    VehicleSample dr = drive.DeadReckoning();
    VehicleBody body = BuildVehicleBody(dr);
    east += ReadFloat(body, 25);
    north += ReadFloat(body, 29);
    EXPECT_DOUBLE_EQ(drive.Time(), ReadDouble(body, 33));
    VehicleBody sat = BuildVehicleBody(drive.Satellite());
    EXPECT_NEAR(drive.Latitude(), ReadDouble(sat, 17) / 3600.0, 1e-12);
    EXPECT_NEAR(drive.Longitude(), ReadDouble(sat, 9) / 3600.0, 1e-12);
    headings.insert(static_cast<std::uint16_t>(sat[59] << 8 | sat[60]));
    speeds.insert(static_cast<std::uint16_t>(sat[53] << 8 | sat[54]));
  }
  EXPECT_NEAR((drive.Latitude() - lat0) * 3600.0, north, 1e-3);
  EXPECT_NEAR((drive.Longitude() - lon0) * 3600.0, east, 1e-3);
  EXPECT_GT(headings.size(), 20u);
  EXPECT_TRUE(speeds.count(50) && speeds.count(30));
  EXPECT_NEAR(180.0, drive.Bearing(), 1e-9) << "90 degrees east plus a 90-degree right turn";
}

}  // namespace
}  // namespace tavrel::sim
