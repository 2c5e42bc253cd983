#pragma once
#include <gtest/gtest.h>

#include "settings/AppConfig.h"

namespace tavrel {

// Every setting at its code default: no file, an empty file, or missing keys.
inline void ExpectCodeDefaults(const AppConfig& c) {
  EXPECT_EQ(c.window.left, 32);
  EXPECT_EQ(c.window.top, 32);
  EXPECT_EQ(c.keys.menuBtn, "0111007A");
  EXPECT_EQ(c.keys.backBtn, "0111007B");
  EXPECT_EQ(c.nmea.nmeaSendComm1, "");
  EXPECT_EQ(c.nmea.nmeaSendComm2, "");
  EXPECT_EQ(c.nmea.positionRenewInterval, 1);
  EXPECT_EQ(c.nmea.degreeRenewInterval, 1);
  EXPECT_DOUBLE_EQ(c.nmea.nsVectorAdjust, 1.025);
  EXPECT_DOUBLE_EQ(c.nmea.ewVectorAdjust, 1.025);
  EXPECT_EQ(c.power.autoPowerOff, 0);
  EXPECT_EQ(c.power.autoPowerOffWait, 30);
  EXPECT_EQ(c.diagLog, 0);
  EXPECT_EQ(c.btAuthenticate, 1);
}

// The settings the default file sets. "menu_btn= 0111007A": the blank after '=' is not part
// of the value; the second serial port is commented out.
inline void ExpectDefaultFileSettings(const AppConfig& c) {
  EXPECT_EQ(c.window.left, 32);
  EXPECT_EQ(c.window.top, 32);
  EXPECT_EQ(c.keys.menuBtn, "0111007A");
  EXPECT_EQ(c.keys.backBtn, "0111007B");
  EXPECT_EQ(c.nmea.nmeaSendComm1, "CNCA0");
  EXPECT_EQ(c.nmea.nmeaSendComm2, "");
  EXPECT_EQ(c.nmea.positionRenewInterval, 5);
  EXPECT_EQ(c.nmea.degreeRenewInterval, 5);
  EXPECT_DOUBLE_EQ(c.nmea.nsVectorAdjust, 1.025);
  EXPECT_DOUBLE_EQ(c.nmea.ewVectorAdjust, 1.025);
  EXPECT_EQ(c.power.autoPowerOff, 0);
  EXPECT_EQ(c.power.autoPowerOffWait, 30);
  EXPECT_EQ(c.diagLog, 0);
  EXPECT_EQ(c.btAuthenticate, 1);
}

}  // namespace tavrel
