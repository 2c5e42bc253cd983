#include "settings/DefaultSettings.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Files by path; unreadable ones exist but refuse to be opened for reading.
struct FakeFiles final : SettingsFileAccess {
  std::map<std::string, std::string> files;
  std::map<std::string, bool> unreadable;
  bool diskFull = false;
  int creates = 0;

  bool OpenForReading(const std::string& path) override { return files.count(path) && !unreadable[path]; }
  bool CreateWithBytes(const std::string& path, std::string_view bytes) override {
    ++creates;
    if (files.count(path) || diskFull) return false;
    files[path] = std::string(bytes);
    return true;
  }
};

const std::string StoredPath = "C:\\AppData\\Tavrel\\tavrel_config.ini";
const std::string StoredText = "[config]\r\nauto_power_off=0\r\n";

TEST(DefaultSettings, WrittenOnlyWhenNoFileCanBeOpened) {
  FakeFiles files;
  EXPECT_EQ(EnsureDefaultSettingsFile(files, StoredPath, StoredText), DefaultSettingsResult::Written);
  EXPECT_EQ(files.files[StoredPath], StoredText);  // byte for byte: CR LF stays CR LF

  // Any readable file is kept as it is, even an empty or foreign one.
  for (std::string kept : {std::string(), std::string("[window]\nleft=5\n")}) {
    files.files[StoredPath] = kept;
    files.creates = 0;
    EXPECT_EQ(EnsureDefaultSettingsFile(files, StoredPath, StoredText), DefaultSettingsResult::Existing);
    EXPECT_EQ(files.files[StoredPath], kept);
    EXPECT_EQ(files.creates, 0);
  }
}

TEST(DefaultSettings, AFileThatCannotBeReadIsNeverReplaced) {
  FakeFiles files;
  files.files[StoredPath] = "user's own settings";
  files.unreadable[StoredPath] = true;
  EXPECT_EQ(EnsureDefaultSettingsFile(files, StoredPath, StoredText), DefaultSettingsResult::NotWritten);
  EXPECT_EQ(files.files[StoredPath], "user's own settings");
}

TEST(DefaultSettings, NoPlaceOrNoRoomLeavesTheCodeDefaults) {
  FakeFiles files;
  EXPECT_EQ(EnsureDefaultSettingsFile(files, "", StoredText), DefaultSettingsResult::NotWritten);
  EXPECT_EQ(files.creates, 0);
  files.diskFull = true;
  EXPECT_EQ(EnsureDefaultSettingsFile(files, StoredPath, StoredText), DefaultSettingsResult::NotWritten);
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace tavrel
