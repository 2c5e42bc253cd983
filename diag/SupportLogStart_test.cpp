#include "diag/SupportLogStart.h"

#include <filesystem>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"
#include "diag/testing/FakeLogClock.h"
#include "res/version.h"
#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

using testing::TempFolder;

TEST(SupportLogPath, BesideTheSettingsFile) {
  struct Case {
    const char* iniPath;
    const char* logPath;
    const char* folder;  // the check window's button opens it
  } cases[] = {
      {"C:\\Users\\ユーザー\\AppData\\Roaming\\Tavrel\\tavrel_config.ini",
       "C:\\Users\\ユーザー\\AppData\\Roaming\\Tavrel\\tavrel.log", "C:\\Users\\ユーザー\\AppData\\Roaming\\Tavrel\\"},
      {"D:\\Tavrel\\tavrel_config.ini", "D:\\Tavrel\\tavrel.log", "D:\\Tavrel\\"},
      {"C:\\tavrel_config.ini", "C:\\tavrel.log", "C:\\"},
      {"/tmp/t/tavrel_config.ini", "/tmp/t/tavrel.log", "/tmp/t/"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iniPath);
    EXPECT_EQ(SupportLogPath(c.iniPath), c.logPath);
    EXPECT_EQ(SupportLogFolder(c.iniPath), c.folder);
  }
}

struct StartFixture : ::testing::Test {
  TempFolder folder;
  std::string iniPath = folder.File("tavrel_config.ini");
  std::string logPath = folder.File("tavrel.log");
  SystemFacts facts{"Windows 10.0 build 19045", 1};

  std::unique_ptr<SupportLogFile> Start(const std::string& path, const char* iniText) {
    FakeSettingsStore settings(iniText);
    auto clock = std::make_unique<testing::FakeLogClock>();
    clock->nowMs = testing::SampleTimeMs;
    return StartSupportLog(path, ReadAppConfig(settings), facts, std::move(clock), CreateLogFile());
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

TEST_F(StartFixture, TheLogBeginsWithWhatWroteItAndEverySettingAsRead) {
  struct Case {
    SystemFacts facts;
    const char* system;
    const char* elevated;
  } cases[] = {
      {{"Windows 10.0 build 19045", 1}, "system: Windows 10.0 build 19045", "elevated: yes"},
      {{"Windows 6.2 build 9200", 0},
       "system: Windows 6.2 build 9200",
       "elevated: no (the hands-free service and power actions need administrator rights)"},
      {{"", -1}, "system: unknown", "elevated: unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    std::filesystem::remove(logPath);
    facts = c.facts;
    std::unique_ptr<SupportLogFile> log = Start(iniPath, "[config]\r\ndiag_log=1\r\nnmea_send_comm1=COM5\r\n");
    ASSERT_NE(log, nullptr);
    log->Write("later");
    ASSERT_TRUE(log->Stop(10000));
    std::vector<std::string> lines;
    std::istringstream in(TempFolder::Read(logPath));
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(24));
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0], "Tavrel " TAVREL_VERSION_TEXT " starts\r");
    EXPECT_EQ(lines[1], std::string(c.system) + "\r");
    EXPECT_EQ(lines[2], "settings file: " + iniPath + "\r");
    EXPECT_EQ(lines[3], std::string(c.elevated) + "\r");
    EXPECT_EQ(lines[4], "settings: [config] nmea_send_comm1=COM5\r");
    EXPECT_EQ(lines[10], "settings: [config] nmea_tcp_port=0\r");
    EXPECT_EQ(lines[11], "settings: [config] nmea_udp_port=0\r");
    EXPECT_EQ(lines[16], "settings: [config] diag_log=1\r");
    EXPECT_EQ(lines[17], "settings: [config] bt_authenticate=1\r");
    EXPECT_EQ(lines[18], "settings: [config] language=auto\r");
    EXPECT_EQ(lines[20], "settings: [window] left=32\r");
    EXPECT_EQ(lines[21], "language: Japanese\r");
    EXPECT_EQ(lines[22], "later\r");
  }
}

// A language the program does not know is named once, and the program goes on as with auto.
TEST_F(StartFixture, AnUnknownLanguageIsNamedOnce) {
  for (const char* value : {"auto", "ja", "EN", "fr"}) {
    std::filesystem::remove(logPath);
    std::string ini = std::string("[config]\r\ndiag_log=1\r\nlanguage=") + value + "\r\n";
    std::unique_ptr<SupportLogFile> log = Start(iniPath, ini.c_str());
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->Stop(10000));
    std::string text = TempFolder::Read(logPath);
    const std::string named = std::string("settings: language=") + value + " is none of auto, ja and en: taken as auto";
    EXPECT_EQ(text.find(named) != std::string::npos, std::string(value) == "fr") << value;
  }
}

}  // namespace
}  // namespace tavrel
