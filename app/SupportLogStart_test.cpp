#include "app/SupportLogStart.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"
#include "diag/testing/FakeLogClock.h"
#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

using testing::TempFolder;

TEST(SupportLogPath, BesideTheSettingsFile) {
  struct Case {
    const char* iniPath;
    const char* logPath;
  } cases[] = {
      {"C:\\Users\\ユーザー\\AppData\\Roaming\\Tavrel\\tavrel_config.ini",
       "C:\\Users\\ユーザー\\AppData\\Roaming\\Tavrel\\tavrel.log"},
      {"D:\\Tavrel\\tavrel_config.ini", "D:\\Tavrel\\tavrel.log"},
      {"/tmp/t/tavrel_config.ini", "/tmp/t/tavrel.log"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iniPath);
    EXPECT_EQ(SupportLogPath(c.iniPath), c.logPath);
  }
}

struct StartFixture : ::testing::Test {
  TempFolder folder;
  std::string iniPath = folder.File("tavrel_config.ini");
  std::string logPath = folder.File("tavrel.log");

  std::unique_ptr<SupportLogFile> Start(const std::string& path, const char* iniText) {
    FakeSettingsStore settings(iniText);
    auto clock = std::make_unique<testing::FakeLogClock>();
    clock->nowMs = testing::SampleTimeMs;
    return StartSupportLog(path, ReadAppConfig(settings), std::move(clock), CreateLogFile());
  }
};

TEST_F(StartFixture, OnlyDiagLogAndASettingsPathMakeALog) {
  struct Case {
    const char* iniText;
    bool withPath;
  } cases[] = {
      {"[config]\r\nauto_power_off=0\r\n", true},  // the key missing
      {"[config]\r\ndiag_log=0\r\n", true},
      {"[config]\r\ndiag_log=1\r\n", false},  // no settings path: no place for a log
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iniText);
    EXPECT_EQ(Start(c.withPath ? iniPath : "", c.iniText), nullptr);
    EXPECT_FALSE(TempFolder::Exists(logPath));
  }
}

TEST_F(StartFixture, TheLogBeginsWithTheStartAndEverySettingAsRead) {
  std::unique_ptr<SupportLogFile> log = Start(iniPath, "[config]\r\ndiag_log=1\r\nnmea_send_comm1=COM5\r\n");
  ASSERT_NE(log, nullptr);
  log->Write("later");
  ASSERT_TRUE(log->Stop(10000));
  std::vector<std::string> lines;
  std::istringstream in(TempFolder::Read(logPath));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "2026-12-15 06:39:18.123 Tavrel starts, settings file " + iniPath + "\r");
  EXPECT_EQ(lines[1], "2026-12-15 06:39:18.123 settings: [config] nmea_send_comm1=COM5\r");
  EXPECT_EQ(lines[11], "2026-12-15 06:39:18.123 settings: [config] diag_log=1\r");
  EXPECT_EQ(lines[12], "2026-12-15 06:39:18.123 settings: [config] bt_authenticate=1\r");
  EXPECT_EQ(lines[14], "2026-12-15 06:39:18.123 settings: [window] left=32\r");
  EXPECT_EQ(lines[15], "2026-12-15 06:39:18.123 later\r");
}

}  // namespace
}  // namespace tavrel
