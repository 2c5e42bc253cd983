#include "settings/AppConfig.h"

#include <clocale>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings/testing/DefaultSettingsTable.h"
#include "settings/testing/ExpectedSettings.h"
#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

TEST(AppConfig, MissingFileSectionOrKeysGiveCodeDefaults) {
  for (const char* text :
       {"", "; nothing but a comment\r\n",
        // keys in the wrong section are not the settings
        "[other]\r\nleft=5\r\nposition_renew_interval=5\r\nauto_power_off=1\r\n", "[config]\r\n[window]\r\n"}) {
    SCOPED_TRACE(text);
    FakeSettingsStore settings(text);
    EXPECT_EQ(ReadAppConfig(settings), CodeDefaults());
  }
}

// The default text's key names must be the ones the code reads, whichever line ends the file
// has: CR LF as written now, CR CR LF as written by earlier versions, LF or CR alone by editors.
TEST(AppConfig, DefaultTextGivesItsValuesWithAnyLineEnd) {
  for (const char* lineEnd : {"\r\n", "\r\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
    FakeSettingsStore settings(DefaultSettingsUtf8(lineEnd));
    EXPECT_EQ(ReadAppConfig(settings), DefaultFileSettings());
  }
}

TEST(AppConfig, ValuesThatAreNotNumbers) {
  FakeSettingsStore settings(
      "[window]\r\nleft=-1500\r\ntop=abc\r\n"
      "[config]\r\nnmea_send_comm1=\r\nnmea_send_comm2= COM7 \r\nposition_renew_interval=abc\r\n"
      "degree_renew_interval=3x\r\nns_vector_adjust=abc\r\new_vector_adjust=1.5x\r\n"
      "auto_power_off=-2\r\nauto_power_off_wait=0\r\nmenu_btn=zz\r\n");
  AppConfig c = ReadAppConfig(settings);
  EXPECT_EQ(c.window.left, -1500);
  EXPECT_EQ(c.window.top, 0);
  EXPECT_EQ(c.nmea.nmeaSendComm1, "");  // present but empty: no port
  EXPECT_EQ(c.nmea.nmeaSendComm2, "COM7");
  EXPECT_EQ(c.nmea.positionRenewInterval, 0);
  EXPECT_EQ(c.nmea.degreeRenewInterval, 3);
  EXPECT_EQ(c.nmea.nsVectorAdjust, 0.0);
  EXPECT_DOUBLE_EQ(c.nmea.ewVectorAdjust, 1.5);
  EXPECT_EQ(c.power.autoPowerOff, -2);
  EXPECT_EQ(c.power.autoPowerOffWait, 0);
  EXPECT_EQ(c.keys.menuBtn, "zz");  // left to ParseKeyChordCode
  EXPECT_EQ(c.keys.backBtn, "0111007B");
}

TEST(AppConfig, DiagLogIsReadAsANumber) {
  struct Case {
    const char* text;
    int diagLog;
  } cases[] = {
      {"[config]\r\ndiag_log=1\r\n", 1}, {"[config]\r\ndiag_log=0\r\n", 0},
      {"[config]\r\ndiag_log=\r\n", 0},  {"[config]\r\n", 0},
      {"[window]\r\ndiag_log=1\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeSettingsStore settings(c.text);
    EXPECT_EQ(ReadAppConfig(settings).diagLog, c.diagLog);
  }
}

// Off unless a port number is given: the Windows default text names neither key.
TEST(AppConfig, NmeaFeedPortsArePortNumbersOrOff) {
  struct Case {
    const char* value;
    int port;
  } cases[] = {
      {"10110", 10110}, {"65535", 65535}, {"65536", 0}, {"-1", 0}, {"abc", 0}, {nullptr, 0},
  };
  for (const char* key : {"nmea_tcp_port", "nmea_udp_port"}) {
    for (const Case& c : cases) {
      const std::string text = std::string("[config]\r\n") + (c.value ? key + std::string("=") + c.value + "\r\n" : "");
      SCOPED_TRACE(text);
      FakeSettingsStore settings(text);
      const NmeaSettings n = ReadNmeaSettings(settings);
      const bool tcp = std::string(key) == "nmea_tcp_port";
      EXPECT_EQ(tcp ? n.nmeaTcpPort : n.nmeaUdpPort, c.port);
      EXPECT_EQ(tcp ? n.nmeaUdpPort : n.nmeaTcpPort, 0);  // the keys are not mixed up
    }
  }
}

TEST(AppConfig, WindowPositionIsWrittenTopThenLeft) {
  FakeSettingsStore settings;
  EXPECT_TRUE(WriteWindowPosition(settings, {-1500, 200}));
  using W = FakeSettingsStore::Write;
  EXPECT_THAT(settings.writes, testing::ElementsAre(W{"window", "top", "200"}, W{"window", "left", "-1500"}));
  WindowPosition read = ReadWindowPosition(settings);
  EXPECT_EQ(read.left, -1500);
  EXPECT_EQ(read.top, 200);

  settings.failWrites = true;
  EXPECT_FALSE(WriteWindowPosition(settings, {1, 2}));
}

TEST(TextToDouble, LongestLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1.025", 1.025}, {"1.5x", 1.5}, {"abc", 0.0}, {"", 0.0},    {" 2.5", 2.5}, {"-0.75", -0.75},
      {"+3", 3.0},      {".5", 0.5},   {"1e2", 100}, {"1,5", 1.0}, {"-", 0.0},    {"+-1", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(TextToDouble(c.text), c.value);
  }
}

TEST(TextToDouble, IgnoresTheCLocale) {
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "German"}) {
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = name;
      break;
    }
  }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_DOUBLE_EQ(TextToDouble("1.025"), 1.025);
  EXPECT_DOUBLE_EQ(TextToDouble("1,025"), 1.0);
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace tavrel
