#include "settings/SettingsPath.h"

#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

struct FakeFolders final : SettingsFolders {
  std::string appData = "C:\\Users\\u\\AppData\\Roaming";
  std::string exeDir = "C:\\Program Files\\Tavrel";
  std::set<std::string> existing;
  std::vector<std::string> created;

  std::string AppDataFolder() override { return appData; }
  std::string ExecutableDirectory() override { return exeDir; }
  bool FolderExists(const std::string& path) override { return existing.count(path) > 0; }
  void CreateFolder(const std::string& path) override {
    created.push_back(path);
    existing.insert(path);
  }
};

TEST(SettingsPath, AppDataFolderWithMakerFolderCreatedWhenMissing) {
  FakeFolders folders;
  EXPECT_EQ(ChooseSettingsPath(folders), "C:\\Users\\u\\AppData\\Roaming\\Tavrel\\tavrel_config.ini");
  EXPECT_THAT(folders.created, testing::ElementsAre("C:\\Users\\u\\AppData\\Roaming\\Tavrel"));

  // Next start: the folder is there and is left alone.
  folders.created.clear();
  EXPECT_EQ(ChooseSettingsPath(folders), "C:\\Users\\u\\AppData\\Roaming\\Tavrel\\tavrel_config.ini");
  EXPECT_TRUE(folders.created.empty());
}

TEST(SettingsPath, NoAppDataFolderMeansTheExecutablesDirectory) {
  FakeFolders folders;
  folders.appData.clear();
  EXPECT_EQ(ChooseSettingsPath(folders), "C:\\Program Files\\Tavrel\\tavrel_config.ini");
  EXPECT_TRUE(folders.created.empty());
}

TEST(SettingsPath, TooLongPathsCountAsUnavailable) {
  const std::string tail = "\\Tavrel\\tavrel_config.ini";  // 25 units
  FakeFolders folders;
  folders.appData = "C:\\" + std::string(259 - 25 - 3, 'a');  // exactly 259 units in all
  EXPECT_EQ(ChooseSettingsPath(folders), folders.appData + tail);

  folders.appData += "a";  // one unit over: beside the executable, and nothing created there
  folders.created.clear();
  EXPECT_EQ(ChooseSettingsPath(folders), "C:\\Program Files\\Tavrel\\tavrel_config.ini");
  EXPECT_TRUE(folders.created.empty());

  folders.exeDir = "D:\\" + std::string(300, 'b');  // no place at all: code defaults only
  EXPECT_EQ(ChooseSettingsPath(folders), "");
  folders.exeDir.clear();
  EXPECT_EQ(ChooseSettingsPath(folders), "");
}

TEST(SettingsPath, LengthIsCountedInUtf16Units) {
  EXPECT_EQ(Utf16Length("abc"), 3u);
  EXPECT_EQ(Utf16Length("ユーザー"), 4u);          // three bytes each, one unit each
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);  // outside the BMP: a surrogate pair

  FakeFolders folders;
  // 78 three-byte characters are 234 bytes but 78 units: well within the limit.
  std::string japanese;
  for (int i = 0; i < 78; ++i) japanese += "ユ";
  folders.appData = "C:\\" + japanese;
  EXPECT_EQ(ChooseSettingsPath(folders), folders.appData + "\\Tavrel\\tavrel_config.ini");
}

}  // namespace
}  // namespace tavrel
