// The Linux settings store on real files: the same readings as the profile functions give.
#include <string>

#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"
#include "settings/AppConfig.h"
#include "settings/DefaultSettings.h"
#include "settings/testing/DefaultSettingsTable.h"
#include "settings/testing/ExpectedSettings.h"

namespace tavrel {
namespace {

TEST(PosixSettingsStore, DefaultTextWithAnyLineEndGivesItsValues) {
  testing::TempFolder folder;
  std::string path = folder.File("tavrel_config.ini");
  for (const char* lineEnd : {"\r\n", "\r\r\n", "\n", "\r"}) {
    testing::TempFolder::WriteBytes(path, DefaultSettingsUtf8(lineEnd));
    auto settings = CreateSettingsStore(path);
    EXPECT_EQ(ReadAppConfig(*settings), DefaultFileSettings());
  }
}

TEST(PosixSettingsStore, MissingFileOrNoPathGivesCodeDefaultsAndWritesNothing) {
  testing::TempFolder folder;
  for (std::string path : {folder.File("missing.ini"), std::string()}) {
    auto settings = CreateSettingsStore(path);
    EXPECT_EQ(ReadAppConfig(*settings), CodeDefaults());
    EXPECT_FALSE(settings->WriteInt("window", "left", 3));
    EXPECT_FALSE(testing::TempFolder::Exists(folder.File("missing.ini")));
  }
}

TEST(PosixSettingsStore, NamesIgnoreCaseAndTheFirstKeyWins) {
  testing::TempFolder folder;
  std::string path = folder.File("tavrel_config.ini");
  testing::TempFolder::WriteBytes(path,
                                  "[other]\nauto_power_off=3\n"
                                  " [ CONFIG ] \n;auto_power_off=2\nAuto_Power_Off = 1 \nauto_power_off=2\n"
                                  "auto_power_off_wait=-7x\nnmea_send_comm1 =  /dev/ttyUSB0 \nnmea_send_comm2=\n"
                                  "position_renew_interval=4294967301\n"
                                  "degree_renew_interval=+\nrfcomm_channel=22");
  auto settings = CreateSettingsStore(path);
  EXPECT_EQ(settings->ReadInt("config", "auto_power_off", 0), 1);
  EXPECT_EQ(settings->ReadInt("config", "auto_power_off_wait", 30), -7);
  EXPECT_EQ(settings->ReadText("config", "nmea_send_comm1", ""), "/dev/ttyUSB0");
  EXPECT_EQ(settings->ReadText("config", "nmea_send_comm2", "x"), "");      // present but empty
  EXPECT_EQ(settings->ReadInt("config", "position_renew_interval", 1), 5);  // wraps at 32 bits
  EXPECT_EQ(settings->ReadInt("config", "degree_renew_interval", 1), 0);
  EXPECT_EQ(settings->ReadInt("config", "rfcomm_channel", 0), 22);  // last line without an end
  EXPECT_EQ(settings->ReadInt("window", "left", 32), 32);
}

// The file tavreld writes at its first start: the Windows defaults but no serial port, and
// the RFCOMM channel and the TCP feed; written once, never over a file that is there.
TEST(PosixSettingsStore, LinuxDefaultFileNamesNoPortAndSaysSo) {
  testing::TempFolder folder;
  std::string path = folder.File("tavrel_config.ini");
  auto files = CreateSettingsFileAccess();
  std::string_view text = LoadDefaultSettingsText();
  EXPECT_NE(text.find("none is set, so none is written"), std::string_view::npos);
  EXPECT_EQ(EnsureDefaultSettingsFile(*files, path, text), DefaultSettingsResult::Written);
  EXPECT_EQ(testing::TempFolder::Read(path), text);
  auto settings = CreateSettingsStore(path);
  AppConfig c = ReadAppConfig(*settings);
  EXPECT_EQ(c.nmea.nmeaSendComm1, "");
  EXPECT_EQ(c.nmea.nmeaSendComm2, "");
  EXPECT_EQ(c.nmea.positionRenewInterval, 5);
  EXPECT_EQ(c.nmea.degreeRenewInterval, 5);
  EXPECT_EQ(c.nmea.nmeaTcpPort, 10110);  // the feed for programs that connect
  EXPECT_EQ(c.nmea.nmeaUdpPort, 10110);  // the feed for gpsd is on
  EXPECT_EQ(c.keys.menuBtn, "0111007A");
  EXPECT_EQ(c.power.autoPowerOff, 0);
  EXPECT_EQ(c.power.autoPowerOffWait, 30);
  EXPECT_EQ(settings->ReadInt("config", "rfcomm_channel", 0), 22);

  testing::TempFolder::WriteBytes(path, "[config]\nauto_power_off=1\n");
  EXPECT_EQ(EnsureDefaultSettingsFile(*files, path, text), DefaultSettingsResult::Existing);
  EXPECT_EQ(testing::TempFolder::Read(path), "[config]\nauto_power_off=1\n");
  EXPECT_EQ(EnsureDefaultSettingsFile(*files, folder.File("no/such/folder.ini"), text),
            DefaultSettingsResult::NotWritten);
}

}  // namespace
}  // namespace tavrel
