// Start-up on real files under Windows: the settings file's folder and default text, and what
// a second start, an empty file or a locked file leave behind.
#include "settings/DefaultSettings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "base/Texts.h"
#include "base/WideText.h"
#include "base/testing/TempFolder.h"
#include "settings/AppConfig.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsStore.h"
#include "settings/testing/DefaultSettingsTable.h"
#include "settings/testing/ExpectedSettings.h"

namespace tavrel {
namespace {

std::string ReadFileBytes(const std::string& path) {
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// The system's folder functions, with the application-data folder moved into a test folder.
struct TestFolders final : SettingsFolders {
  explicit TestFolders(std::string appData) : appData(std::move(appData)) {}
  std::string AppDataFolder() override { return appData; }
  std::string ExecutableDirectory() override { return system->ExecutableDirectory(); }
  bool FolderExists(const std::string& path) override { return system->FolderExists(path); }
  void CreateFolder(const std::string& path) override { system->CreateFolder(path); }
  std::string appData;
  std::unique_ptr<SettingsFolders> system = CreateSettingsFolders();
};

// What InitInstance does before the main dialog: fix the path, make sure the file exists.
std::string StartUp(SettingsFolders& folders, DefaultSettingsResult* result = nullptr) {
  std::string iniPath = ChooseSettingsPath(folders);
  DefaultSettingsResult r = EnsureDefaultSettingsFile(*CreateSettingsFileAccess(), iniPath, LoadDefaultSettingsText());
  if (result) *result = r;
  return iniPath;
}

// A program in English writes the same keys and values with English comments, in ASCII, so
// that Notepad on any Windows shows them; Japanese gives the Shift-JIS text as always.
TEST(DefaultSettingsResource, FollowsTheLanguageInUse) {
  auto settingLines = [](std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      std::string line(text.substr(start, end - start));
      // A comment stays out, a key commented out (";nmea_send_comm2=CNCA1") stays in.
      std::size_t key = line.starts_with(";") ? 1 : 0;
      std::size_t name = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", key);
      if (key == 0 || (name != std::string::npos && name > key && line[name] == '=')) lines.push_back(line);
      start = end + 2;
    }
    return lines;
  };
  ASSERT_TRUE(UseLanguage(Language::English));
  const std::string english(LoadDefaultSettingsText());
  ASSERT_TRUE(UseLanguage(Language::Japanese));
  const std::string japanese(LoadDefaultSettingsText());
  ASSERT_FALSE(english.empty());
  EXPECT_NE(english, japanese);
  for (char c : english) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << english;
  EXPECT_EQ(english.substr(english.size() - 2), "\r\n");
  EXPECT_EQ(english.find("\r\r"), std::string::npos);
  EXPECT_EQ(settingLines(english), settingLines(japanese));
  EXPECT_GE(settingLines(english).size(), 13u);
}

TEST(DefaultSettingsResource, IsTheTableInShiftJisWithCrLf) {
  std::string_view bytes = LoadDefaultSettingsText();
  ASSERT_FALSE(bytes.empty()) << "resource TXT 133 not linked";
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.find('\0'), std::string_view::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

  int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  ASSERT_GT(units, 0) << "not valid Shift-JIS";
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), wide.data(), units);
  EXPECT_EQ(Narrow(wide), DefaultSettingsUtf8("\r\n"));
}

TEST(StartUp, FirstStartCreatesTheFolderAndWritesTheExactBytes) {
  testing::TempFolder temp;
  TestFolders folders(temp.Folder());
  DefaultSettingsResult result;
  std::string iniPath = StartUp(folders, &result);
  EXPECT_EQ(iniPath, temp.Folder() + "\\Tavrel\\tavrel_config.ini");
  EXPECT_EQ(result, DefaultSettingsResult::Written);
  EXPECT_EQ(ReadFileBytes(iniPath), LoadDefaultSettingsText());  // CR LF, not CR CR LF

  auto settings = CreateSettingsStore(iniPath);
  EXPECT_EQ(ReadAppConfig(*settings), DefaultFileSettings());
}

TEST(StartUp, ASecondStartLeavesTheFileUntouched) {
  testing::TempFolder temp;
  TestFolders folders(temp.Folder());
  std::string iniPath = StartUp(folders);
  WriteFileBytes(iniPath, "[config]\r\nauto_power_off=2\r\n");
  // An old time stamp, so that any rewrite would show even within one clock tick.
  HANDLE file = CreateFileW(Widen(iniPath).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME old = {0x12345600, 0x01C00000};
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
  CloseHandle(file);

  DefaultSettingsResult result;
  EXPECT_EQ(StartUp(folders, &result), iniPath);
  EXPECT_EQ(result, DefaultSettingsResult::Existing);
  EXPECT_EQ(ReadFileBytes(iniPath), "[config]\r\nauto_power_off=2\r\n");
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExW(Widen(iniPath).c_str(), GetFileExInfoStandard, &info));
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, old.dwLowDateTime);
  EXPECT_EQ(info.ftLastWriteTime.dwHighDateTime, old.dwHighDateTime);
}

TEST(StartUp, AnEmptyFileStaysEmptyAndGivesTheCodeDefaults) {
  testing::TempFolder temp;
  TestFolders folders(temp.Folder());
  CreateDirectoryW(Widen(temp.Folder() + "\\Tavrel").c_str(), nullptr);
  std::string iniPath = temp.Folder() + "\\Tavrel\\tavrel_config.ini";
  WriteFileBytes(iniPath, "");
  DefaultSettingsResult result;
  EXPECT_EQ(StartUp(folders, &result), iniPath);
  EXPECT_EQ(result, DefaultSettingsResult::Existing);
  EXPECT_EQ(ReadFileBytes(iniPath), "");

  AppConfig c = ReadAppConfig(*CreateSettingsStore(iniPath));
  EXPECT_EQ(c.nmea.positionRenewInterval, 1);
  EXPECT_EQ(c.nmea.degreeRenewInterval, 1);
  EXPECT_EQ(c.nmea.nmeaSendComm1, "");
  EXPECT_EQ(c.keys.menuBtn, "0111007A");
  EXPECT_DOUBLE_EQ(c.nmea.ewVectorAdjust, 1.025);
  EXPECT_EQ(c.power.autoPowerOffWait, 30);
  EXPECT_EQ(c.window.left, 32);
}

TEST(StartUp, AFileThatCannotBeOpenedIsNeitherEmptiedNorReplaced) {
  testing::TempFolder temp;
  TestFolders folders(temp.Folder());
  CreateDirectoryW(Widen(temp.Folder() + "\\Tavrel").c_str(), nullptr);
  std::string iniPath = temp.Folder() + "\\Tavrel\\tavrel_config.ini";
  WriteFileBytes(iniPath, "[config]\r\nnmea_send_comm1=COM9\r\n");
  // Held open without sharing, as an editor saving it might.
  HANDLE held =
      CreateFileW(Widen(iniPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  DefaultSettingsResult result;
  StartUp(folders, &result);
  CloseHandle(held);
  EXPECT_EQ(result, DefaultSettingsResult::NotWritten);
  EXPECT_EQ(ReadFileBytes(iniPath), "[config]\r\nnmea_send_comm1=COM9\r\n");
}

TEST(StartUp, AMakersFolderThatCannotBeMadeLeavesNoFile) {
  testing::TempFolder temp;
  // A file where the folder should be: creating the folder fails, and so does the file.
  WriteFileBytes(temp.Folder() + "\\Tavrel", "not a folder");
  TestFolders folders(temp.Folder());
  DefaultSettingsResult result;
  std::string iniPath = StartUp(folders, &result);
  EXPECT_EQ(result, DefaultSettingsResult::NotWritten);
  EXPECT_EQ(ReadAppConfig(*CreateSettingsStore(iniPath)).nmea.positionRenewInterval, 1);
  EXPECT_FALSE(WriteWindowPosition(*CreateSettingsStore(iniPath), {10, 20}));
}

TEST(StartUp, WithoutApplicationDataTheFileLivesBesideTheExecutable) {
  TestFolders folders("");
  std::string exeDir = folders.ExecutableDirectory();
  ASSERT_FALSE(exeDir.empty());
  EXPECT_EQ(ChooseSettingsPath(folders), exeDir + "\\tavrel_config.ini");
}

TEST(StartUp, TheRealApplicationDataFolderIsFound) { EXPECT_FALSE(CreateSettingsFolders()->AppDataFolder().empty()); }

}  // namespace
}  // namespace tavrel
