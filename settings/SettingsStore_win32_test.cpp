// The profile functions on real files: the line ends files may have, a missing key, and the
// one write.
#include "settings/SettingsStore.h"

#include <string>

#include <gtest/gtest.h>

#include <windows.h>

#include "base/WideText.h"
#include "base/testing/TempFolder.h"
#include "settings/AppConfig.h"
#include "settings/testing/DefaultSettingsTable.h"
#include "settings/testing/ExpectedSettings.h"

namespace tavrel {
namespace {

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// The default text's settings lines (ASCII, so any code page reads them alike).
std::string SettingsLines(std::string_view lineEnd) {
  std::string text;
  for (std::string_view line : DefaultSettingsLines) {
    if (!line.empty() && line[0] == ';') continue;
    text += line;
    text += lineEnd;
  }
  return text;
}

TEST(SettingsFile, EveryLineEndReadsAlike) {
  testing::TempFolder temp;
  std::string path = temp.Folder() + "\\tavrel_config.ini";
  for (const char* lineEnd : {"\r\r\n", "\r\n", "\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(lineEnd)));
    WriteFileBytes(path, SettingsLines(lineEnd));
    EXPECT_EQ(ReadAppConfig(*CreateSettingsStore(path)), DefaultFileSettings());
  }
}

TEST(SettingsFile, MissingKeysAndBadNumbers) {
  testing::TempFolder temp;
  std::string path = temp.Folder() + "\\tavrel_config.ini";
  WriteFileBytes(path,
                 "[config]\r\nnmea_send_comm2=COM4\r\nposition_renew_interval=abc\r\n"
                 "ns_vector_adjust=1.5x\r\new_vector_adjust=abc\r\nauto_power_off=-1\r\n");
  AppConfig c = ReadAppConfig(*CreateSettingsStore(path));
  EXPECT_EQ(c.nmea.nmeaSendComm1, "");  // no first port
  EXPECT_EQ(c.nmea.nmeaSendComm2, "COM4");
  EXPECT_EQ(c.nmea.positionRenewInterval, 0);
  EXPECT_EQ(c.nmea.degreeRenewInterval, 1);
  EXPECT_DOUBLE_EQ(c.nmea.nsVectorAdjust, 1.5);
  EXPECT_EQ(c.nmea.ewVectorAdjust, 0.0);
  EXPECT_EQ(c.power.autoPowerOff, -1);
  EXPECT_EQ(c.window.top, 32);  // no [window] section
}

TEST(SettingsFile, WindowPositionIsWrittenAndReadBack) {
  testing::TempFolder temp;
  std::string path = temp.Folder() + "\\tavrel_config.ini";
  WriteFileBytes(path, SettingsLines("\r\n"));
  auto settings = CreateSettingsStore(path);
  ASSERT_TRUE(WriteWindowPosition(*settings, {-1500, 200}));
  WindowPosition read = ReadWindowPosition(*CreateSettingsStore(path));
  EXPECT_EQ(read.left, -1500);
  EXPECT_EQ(read.top, 200);
  // The other settings are still there.
  EXPECT_EQ(ReadNmeaSettings(*settings).nmeaSendComm1, "CNCA0");
}

TEST(SettingsFile, NoPathMeansCodeDefaultsAndNoWrite) {
  auto settings = CreateSettingsStore("");
  EXPECT_EQ(settings->ReadInt("window", "left", 32), 32);
  EXPECT_EQ(settings->ReadText("config", "menu_btn", "0111007A"), "0111007A");
  EXPECT_FALSE(settings->WriteInt("window", "left", 5));
}

}  // namespace
}  // namespace tavrel
