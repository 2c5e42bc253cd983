#include "receive/CommandHandlers.h"

#include <vector>

#include <gtest/gtest.h>

#include "receive/testing/ReceivePathRig.h"
#include "vehicle/testing/VehicleBody.h"

namespace tavrel {
namespace {

// The program's handlers behind the real dispatcher, with recording seams at the edges.
struct Program : testing::ReceivePathRig {
  Program() { path.nmea.InitNmeaOutput(path.fix, "COM5", "", 1, 1, 1.025, 1.025); }
  std::vector<std::string> DetailTexts() { return status.Texts(StatusControl::DetailText); }
};

TEST(CommandHandlers, AButtonBeforeAnyTouchShowsNoPointsAndNoCoordinates) {
  Program p;
  p.Receive({0x41, 0x00, 0x01});  // home pressed
  ASSERT_EQ(p.DetailTexts().size(), 1u);
  EXPECT_TRUE(
      p.DetailTexts()[0].starts_with("BUTTON: home:01 menu:00 back:00 last:00\r\n\r\n"
                                     "TOUCH:  持続= 0秒  点数= 0\r\n"
                                     "        (65535, 65535) - (65535, 65535)\r\n"));
  EXPECT_EQ(p.keyOutput.events.size(), 2u);  // the Windows key tapped
}

TEST(CommandHandlers, TouchIsInjectedAndShown) {
  Program p;
  p.path.touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode);
  p.Receive({0x43, 0x00, 0x09, 0xC4, 0x01, 0x00, 0x40, 0x00, 0x20, 0x00});  // 2500 ms, one point
  EXPECT_EQ(p.touchOutput.frames.size(), 1u);
  ASSERT_EQ(p.DetailTexts().size(), 1u);
  EXPECT_NE(p.DetailTexts()[0].find("持続= 2秒  点数= 1\r\n        (16384,  8192) - (65535, 65535)"),
            std::string::npos);
}

// The worker's end of a link lifts the finger the car unit still held down.
TEST(CommandHandlers, TheEndOfALinkLiftsTheContactStillDown) {
  Program p;
  p.path.touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode);
  p.Receive({0x43, 0x00, 0x00, 0x10, 0x01, 0x00, 0x40, 0x00, 0x20, 0x00});  // one point, down
  p.path.handlers.LinkEnded();
  ASSERT_EQ(p.touchOutput.frames.size(), 2u);
  EXPECT_EQ(p.touchOutput.frames[1].size(), 1u);
  EXPECT_EQ(p.touchOutput.frames[1][0].flags, PointerUp);
  EXPECT_EQ(p.touchOutput.frames[1][0].position, p.touchOutput.frames[0][0].position);
  EXPECT_EQ(p.path.touch.ContactCount(), 0);
}

TEST(CommandHandlers, VehicleDataGoesToThePortsAndToTheDetailOnlyWhileTheWindowIsShown) {
  Program p;
  auto body = testing::VehicleBody::Satellite(35.5 * 3600, 139.25 * 3600);
  std::vector<std::uint8_t> bytes(body.data(), body.data() + VehicleDataBodyLength);

  p.status.SetVisible(false);
  p.Receive(bytes);
  EXPECT_TRUE(p.DetailTexts().empty());
  ASSERT_EQ(p.ports.WritesTo(p.path.nmea.port1()).size(), 1u);
  EXPECT_TRUE(p.ports.WritesTo(p.path.nmea.port1())[0].starts_with("$GPRMC,"));

  p.status.SetVisible(true);
  p.Receive(bytes);
  ASSERT_EQ(p.DetailTexts().size(), 1u);
  EXPECT_NE(p.DetailTexts()[0].find("    Latitude:\t35.500000\r\n    Longitude:\t139.250000\r\n"), std::string::npos);
  EXPECT_EQ(p.ports.WritesTo(p.path.nmea.port1()).size(), 2u);
}

// Dead-reckoning settings changed by the settings window reach the fix with the next
// vehicle-data frame that the worker handles, not before.
TEST(CommandHandlers, NewDeadReckoningSettingsTakeEffectWithTheNextVehicleData) {
  Program p;
  auto body = testing::VehicleBody::Satellite(35.5 * 3600, 139.25 * 3600);
  std::vector<std::uint8_t> bytes(body.data(), body.data() + VehicleDataBodyLength);
  p.path.nmea.SetDeadReckoning(5, 3, 1.5, 0.5);
  EXPECT_EQ(p.path.fix.positionRenewInterval, 1);
  p.Receive(bytes);
  EXPECT_EQ(p.path.fix.positionRenewInterval, 5);
  EXPECT_EQ(p.path.fix.degreeRenewInterval, 3);
  EXPECT_EQ(p.path.fix.nsVectorAdjust, 1.5);
  EXPECT_EQ(p.path.fix.ewVectorAdjust, 0.5);
}

TEST(CommandHandlers, MediaKeysLeaveTheDetailAlone) {
  Program p;
  p.Receive({0x51, 0x03, 0x00});  // next track
  EXPECT_EQ(p.keyOutput.events.size(), 2u);
  EXPECT_TRUE(p.DetailTexts().empty());
}

}  // namespace
}  // namespace tavrel
