#include "vehicle/VehicleData.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle/testing/VehicleBody.h"

namespace tavrel {
namespace {

using testing::VehicleBody;

constexpr double ToDegrees = 0.0002777777777777778;

VehicleFix FreshFix(int positionInterval = 1, int degreeInterval = 1) {
  VehicleFix fix;
  ResetVehicleFix(fix, positionInterval, degreeInterval, 1.025, 1.025);
  return fix;
}

TEST(VehicleDataTest, SatelliteWorkedExampleFromRawBytes) {
  std::uint8_t body[VehicleDataBodyLength] = {0x31};
  body[1] = 0x80;
  body[5] = 0x80;
  const std::uint8_t longitude[8] = {0x41, 0x1E, 0xB6, 0x10, 0, 0, 0, 0};
  const std::uint8_t latitude[8] = {0x40, 0xFF, 0x5C, 0x00, 0, 0, 0, 0};
  std::copy(longitude, longitude + 8, body + 9);
  std::copy(latitude, latitude + 8, body + 17);
  body[49] = 0x00, body[50] = 0x28;
  body[53] = 0x00, body[54] = 0x24;
  body[59] = 0x00, body[60] = 0x00;
  // Bytes that are not read must not matter.
  for (int i : {2, 3, 4, 6, 7, 8, 41, 48, 55, 58, 61, 84}) body[i] = 0xA5;

  EXPECT_EQ(ReadBigEndianDouble(longitude), 503172.0);
  EXPECT_EQ(ReadBigEndianDouble(latitude), 128448.0);

  VehicleFix fix = FreshFix();
  EXPECT_TRUE(DecodeVehicleData(fix, body));
  EXPECT_DOUBLE_EQ(fix.latitude, 35.68);
  EXPECT_DOUBLE_EQ(fix.longitude, 139.77);
  EXPECT_EQ(fix.altitude, 40.0);
  EXPECT_EQ(fix.speed, 36.0);
  EXPECT_EQ(fix.bearing, 90.0);
  EXPECT_EQ(fix.sendReady, 1);
  EXPECT_EQ(fix.validityFlags, 0x80);
  EXPECT_EQ(fix.modeFlags, 0x80);
  EXPECT_EQ(fix.previousTimestamp, -1.0);  // a satellite update leaves the time stamp alone
}

TEST(VehicleDataTest, ReadBigEndianDoubleIsABitPattern) {
  const std::uint8_t negativeZero[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::signbit(ReadBigEndianDouble(negativeZero)));
  const std::uint8_t smallest[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(ReadBigEndianDouble(smallest), std::numeric_limits<double>::denorm_min());
  const std::uint8_t nan[8] = {0x7F, 0xF8, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::isnan(ReadBigEndianDouble(nan)));
}

TEST(VehicleDataTest, DisplacementsAreBigEndianFloatsAt25And29) {
  std::uint8_t body[VehicleDataBodyLength] = {0x31};
  const std::uint8_t eastWest[4] = {0x41, 0x20, 0x00, 0x00};    // 10.0f
  const std::uint8_t northSouth[4] = {0xC1, 0xA0, 0x00, 0x00};  // -20.0f
  std::copy(eastWest, eastWest + 4, body + 25);
  std::copy(northSouth, northSouth + 4, body + 29);
  const DeadReckoningDisplacement moved = ReadDeadReckoningDisplacement(body);
  EXPECT_EQ(moved.eastWest, 10.0);
  EXPECT_EQ(moved.northSouth, -20.0);
}

TEST(VehicleDataTest, HeadingValueToBearingTellingValues) {
  struct Case {
    std::uint16_t heading;
    int bearing;
  };
  const Case cases[] = {{0x0000, 90},  {0x2000, 45},  {0x3F49, 1},   {0x3F4A, 360}, {0x3FFF, 360},
                        {0x4000, 360}, {0x4001, 360}, {0x40B6, 360}, {0x40B7, 359}, {0x6000, 315},
                        {0x8000, 270}, {0xC000, 180}, {0xFFFF, 91}};
  for (const Case& c : cases) EXPECT_EQ(HeadingValueToBearing(c.heading), c.bearing) << std::hex << c.heading;
  for (int h = 0; h <= 0xFFFF; ++h) {
    const int bearing = HeadingValueToBearing(static_cast<std::uint16_t>(h));
    ASSERT_GE(bearing, 1) << h;
    ASSERT_LE(bearing, 360) << h;
  }
}

TEST(VehicleDataTest, ResetSetsStartValuesAndSettingsButKeepsCounters) {
  VehicleFix fix;
  fix.latitude = fix.longitude = fix.altitude = fix.bearing = fix.speed = 7.0;
  fix.validityFlags = fix.modeFlags = 0xFF;
  fix.sendReady = 1;
  fix.previousTimestamp = 12.0;
  fix.bearingCounter = 3;
  fix.sendCounter = 4;
  ResetVehicleFix(fix, 5, 6, 1.5, 0.5);
  EXPECT_EQ(fix.latitude, 0.0);
  EXPECT_EQ(fix.longitude, 0.0);
  EXPECT_EQ(fix.altitude, 0.0);
  EXPECT_EQ(fix.bearing, 0.0);
  EXPECT_EQ(fix.speed, 0.0);
  EXPECT_EQ(fix.validityFlags, 0);
  EXPECT_EQ(fix.modeFlags, 0);
  EXPECT_EQ(fix.sendReady, 0);
  EXPECT_EQ(fix.previousTimestamp, -1.0);
  EXPECT_EQ(fix.bearingCounter, 3);
  EXPECT_EQ(fix.sendCounter, 4);
  EXPECT_EQ(fix.positionRenewInterval, 5);
  EXPECT_EQ(fix.degreeRenewInterval, 6);
  EXPECT_EQ(fix.nsVectorAdjust, 1.5);
  EXPECT_EQ(fix.ewVectorAdjust, 0.5);

  const VehicleFix untouched;  // the settings hold their start values until stored
  EXPECT_EQ(untouched.positionRenewInterval, 1);
  EXPECT_EQ(untouched.degreeRenewInterval, 1);
  EXPECT_EQ(untouched.nsVectorAdjust, 1.025);
  EXPECT_EQ(untouched.ewVectorAdjust, 1.025);
}

TEST(VehicleDataTest, FirstDeadReckoningCommandOnlySetsTheTimeBase) {
  VehicleFix fix = FreshFix();
  EXPECT_TRUE(DecodeVehicleData(fix, VehicleBody::DeadReckoning(100.0, 36.0f, 72.0f).Speed(12).data()));
  EXPECT_EQ(fix.latitude, 0.0);
  EXPECT_EQ(fix.longitude, 0.0);
  EXPECT_EQ(fix.previousTimestamp, 100.0);
  EXPECT_EQ(fix.speed, 12.0);
  EXPECT_EQ(fix.sendReady, 1);

  // The next sample adds its own movement, scaled by the factors, not by the elapsed time.
  fix.nsVectorAdjust = 2.0;
  fix.ewVectorAdjust = 0.5;
  EXPECT_TRUE(DecodeVehicleData(fix, VehicleBody::DeadReckoning(107.5, 36.0f, -72.0f).data()));
  EXPECT_EQ(fix.latitude, (-72.0 * ToDegrees) * 2.0);
  EXPECT_EQ(fix.longitude, (36.0 * ToDegrees) * 0.5);
}

TEST(VehicleDataTest, TimeStampRule) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> timestamps;  // dead-reckoning commands, each moving 3600" north
    bool noDataBeforeLast;
    double expectedLatitudeSteps;
  };
  const Case cases[] = {
      {"repeated time stamp adds nothing", {5.0, 5.0}, false, 0},
      {"new time stamps add each time", {5.0, 6.0, 6.5}, false, 2},
      {"earlier time stamp still moves", {5.0, 4.0}, false, 1},
      {"no data in between resets the time base", {5.0, 6.0}, true, 0},
      {"a difference that is not a number moves", {5.0, nan}, false, 1},
  };
  for (const Case& c : cases) {
    VehicleFix fix = FreshFix();
    fix.nsVectorAdjust = 1.0;
    for (std::size_t i = 0; i < c.timestamps.size(); ++i) {
      if (c.noDataBeforeLast && i + 1 == c.timestamps.size()) {
        EXPECT_FALSE(DecodeVehicleData(fix, VehicleBody().Flags(0x0F, 0x80).Speed(99).data()));
        EXPECT_EQ(fix.speed, 0.0) << c.name;
        EXPECT_EQ(fix.previousTimestamp, -1.0) << c.name;
      }
      const std::uint16_t speed = static_cast<std::uint16_t>(10 + i);
      DecodeVehicleData(fix, VehicleBody::DeadReckoning(c.timestamps[i], 0.0f, 3600.0f).Speed(speed).data());
      EXPECT_EQ(fix.speed, speed) << c.name;
    }
    EXPECT_DOUBLE_EQ(fix.latitude, c.expectedLatitudeSteps) << c.name;
    EXPECT_EQ(fix.sendCounter, 0) << c.name;  // interval 1: every command sent
  }
}

TEST(VehicleDataTest, NoDataKeepsPositionAltitudeAndBearing) {
  VehicleFix fix = FreshFix();
  DecodeVehicleData(fix, VehicleBody::Satellite(3600.0, 7200.0).Altitude(12).Speed(50).SatelliteHeading(0).data());
  EXPECT_FALSE(DecodeVehicleData(fix, VehicleBody().Flags(0x0F, 0xFF).data()));
  EXPECT_EQ(fix.latitude, 1.0);
  EXPECT_EQ(fix.longitude, 2.0);
  EXPECT_EQ(fix.altitude, 12.0);
  EXPECT_EQ(fix.bearing, 90.0);
  EXPECT_EQ(fix.speed, 0.0);
  EXPECT_EQ(fix.sendReady, 0);
  EXPECT_EQ(fix.validityFlags, 0x0F);
  EXPECT_EQ(fix.modeFlags, 0xFF);
}

TEST(VehicleDataTest, DeadReckoningAfterSatellitePeriodUsesTheOldTimeStamp) {
  VehicleFix fix = FreshFix();
  fix.nsVectorAdjust = fix.ewVectorAdjust = 1.0;
  DecodeVehicleData(fix, VehicleBody::DeadReckoning(1.0, 0.0f, 0.0f).data());
  DecodeVehicleData(fix, VehicleBody::Satellite(36000.0, 72000.0).data());
  DecodeVehicleData(fix, VehicleBody::Satellite(36000.0, 72000.0).data());
  EXPECT_EQ(fix.previousTimestamp, 1.0);
  DecodeVehicleData(fix, VehicleBody::DeadReckoning(2.0, 3600.0f, -3600.0f).data());
  EXPECT_DOUBLE_EQ(fix.latitude, 9.0);
  EXPECT_DOUBLE_EQ(fix.longitude, 21.0);
}

TEST(VehicleDataTest, SatelliteWithoutHeadingKeepsBearing) {
  VehicleFix fix = FreshFix();
  DecodeVehicleData(fix, VehicleBody::Satellite(0, 0).SatelliteHeading(0x8000).data());
  EXPECT_EQ(fix.bearing, 270.0);
  EXPECT_TRUE(DecodeVehicleData(
      fix, VehicleBody::Satellite(360.0, 720.0).SatelliteHeading(0x4000).Altitude(-5).Speed(3).data()));
  EXPECT_EQ(fix.bearing, 270.0);
  EXPECT_EQ(fix.latitude, 0.1);
  EXPECT_EQ(fix.longitude, 0.2);
  EXPECT_EQ(fix.altitude, -5.0);
  EXPECT_EQ(fix.speed, 3.0);
  EXPECT_EQ(fix.sendReady, 1);
}

TEST(VehicleDataTest, InsufficientFlagsChangeOnlyFlagCopiesAndSendReady) {
  struct Case {
    std::uint8_t validity, mode;
  };
  const Case cases[] = {{0x70, 0x80}, {0x10, 0xFF}, {0x60, 0x00}, {0x50, 0x7F},
                        {0x30, 0x00}, {0x80, 0x00}, {0xBF, 0x00}};
  for (const Case& c : cases) {
    VehicleFix fix = FreshFix(5, 5);
    DecodeVehicleData(fix, VehicleBody::Satellite(3600.0, 3600.0).Altitude(9).Speed(8).SatelliteHeading(0).data());
    DecodeVehicleData(fix, VehicleBody::DeadReckoning(4.0, 0, 0).DeadReckoningHeading(0).Speed(8).data());
    const VehicleFix before = fix;
    VehicleBody body = VehicleBody::DeadReckoning(5.0, 100.0f, 100.0f).Speed(77).DeadReckoningHeading(0x8000);
    body.Altitude(1000).SatelliteHeading(0x8000).Double(9, 1.0).Double(17, 1.0).Flags(c.validity, c.mode);
    EXPECT_FALSE(DecodeVehicleData(fix, body.data()));
    EXPECT_EQ(fix.validityFlags, c.validity);
    EXPECT_EQ(fix.modeFlags, c.mode);
    EXPECT_EQ(fix.sendReady, 0);
    EXPECT_EQ(fix.latitude, before.latitude);
    EXPECT_EQ(fix.longitude, before.longitude);
    EXPECT_EQ(fix.altitude, before.altitude);
    EXPECT_EQ(fix.bearing, before.bearing);
    EXPECT_EQ(fix.speed, before.speed);
    EXPECT_EQ(fix.previousTimestamp, before.previousTimestamp);
    EXPECT_EQ(fix.bearingCounter, before.bearingCounter);
    EXPECT_EQ(fix.sendCounter, before.sendCounter);
  }
}

TEST(VehicleDataTest, AltitudeAndSpeedExtremes) {
  VehicleFix fix = FreshFix();
  DecodeVehicleData(fix, VehicleBody::Satellite(0, 0).U16(49, 0xFFFF).U16(53, 0xFFFF).data());
  EXPECT_EQ(fix.altitude, -1.0);
  EXPECT_EQ(fix.speed, 65535.0);
  DecodeVehicleData(fix, VehicleBody::Satellite(0, 0).U16(49, 0x8000).U16(53, 0).data());
  EXPECT_EQ(fix.altitude, -32768.0);
  EXPECT_EQ(fix.speed, 0.0);
  DecodeVehicleData(fix, VehicleBody::Satellite(0, 0).U16(49, 0x7FFF).data());
  EXPECT_EQ(fix.altitude, 32767.0);
  // Dead reckoning updates the speed but never the altitude.
  DecodeVehicleData(fix, VehicleBody::DeadReckoning(1.0, 0, 0).U16(49, 0).U16(53, 0xFFFF).data());
  EXPECT_EQ(fix.altitude, 32767.0);
  EXPECT_EQ(fix.speed, 65535.0);
}

// Which of a run of dead-reckoning commands (1-based) are sent and refresh the heading.
TEST(VehicleDataTest, SendAndHeadingDivision) {
  struct Case {
    int interval;
    std::vector<int> hits;  // within 12 commands
  };
  const Case cases[] = {
      {5, {5, 10}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {-3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    VehicleFix sendFix = FreshFix(c.interval, 1);
    VehicleFix headingFix = FreshFix(1, c.interval);
    std::vector<int> sent, refreshed;
    for (int i = 1; i <= 12; ++i) {
      // A new heading each command: bearings 1, 2, 3, ... (0x3F49 is 1; each 182 units one more degree).
      const auto heading = static_cast<std::uint16_t>(0x4000 - 182 * i - 1);
      const VehicleBody body = VehicleBody::DeadReckoning(i, 0, 0).DeadReckoningHeading(heading);
      const bool wasSent = DecodeVehicleData(sendFix, body.data());
      EXPECT_EQ(wasSent, sendFix.sendReady == 1);
      if (wasSent) sent.push_back(i);
      const double bearingBefore = headingFix.bearing;
      DecodeVehicleData(headingFix, body.data());
      if (headingFix.bearing != bearingBefore) refreshed.push_back(i);
    }
    EXPECT_EQ(sent, c.hits) << "interval " << c.interval;
    EXPECT_EQ(refreshed, c.hits) << "interval " << c.interval;
  }
}

TEST(VehicleDataTest, DeadReckoningHeadingValueWithoutHeadingKeepsBearing) {
  VehicleFix fix = FreshFix();
  DecodeVehicleData(fix, VehicleBody::DeadReckoning(1, 0, 0).DeadReckoningHeading(0xC000).data());
  EXPECT_EQ(fix.bearing, 180.0);
  DecodeVehicleData(fix, VehicleBody::DeadReckoning(2, 0, 0).DeadReckoningHeading(0x4000).data());
  EXPECT_EQ(fix.bearing, 180.0);
  EXPECT_EQ(fix.bearingCounter, 0);
}

TEST(VehicleDataTest, SatelliteUpdateRestartsBothCounts) {
  VehicleFix fix = FreshFix(5, 5);
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(DecodeVehicleData(fix, VehicleBody::DeadReckoning(i, 0, 0).data()));
  EXPECT_EQ(fix.bearingCounter, 3);
  EXPECT_EQ(fix.sendCounter, 3);
  EXPECT_TRUE(DecodeVehicleData(fix, VehicleBody::Satellite(0, 0).SatelliteHeading(0).data()));
  EXPECT_EQ(fix.bearingCounter, 0);
  EXPECT_EQ(fix.sendCounter, 0);
  // The next period refreshes the heading and sends on its fifth command, not its second.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(DecodeVehicleData(fix, VehicleBody::DeadReckoning(10 + i, 0, 0).DeadReckoningHeading(0x8000).data()));
    EXPECT_EQ(fix.bearing, 90.0);
  }
  EXPECT_TRUE(DecodeVehicleData(fix, VehicleBody::DeadReckoning(15, 0, 0).DeadReckoningHeading(0x8000).data()));
  EXPECT_EQ(fix.bearing, 270.0);
}

TEST(VehicleDataTest, AbsurdDoublesAreStoredUnchanged) {
  VehicleFix fix = FreshFix();
  const double inf = std::numeric_limits<double>::infinity();
  DecodeVehicleData(fix, VehicleBody::Satellite(std::nan(""), -inf).data());
  EXPECT_TRUE(std::isnan(fix.latitude));
  EXPECT_EQ(fix.longitude, -inf);
  EXPECT_EQ(fix.sendReady, 1);
}

}  // namespace
}  // namespace tavrel
