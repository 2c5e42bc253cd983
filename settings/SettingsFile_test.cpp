// Saving the settings file on real files: the old file survives a failure at every step.
#include "settings/SettingsFile.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"

namespace tavrel {
namespace {

// The real steps, one of which fails (after doing nothing, or after doing its part).
class FailingSteps final : public SettingsFileSteps {
 public:
  explicit FailingSteps(int failAt) : failAt_(failAt) {}
  ReadResult ReadAll(const std::string& path, std::string& bytes) override { return real_->ReadAll(path, bytes); }
  bool CreateTemp(const std::string& path) override { return Step(1) && real_->CreateTemp(path); }
  bool WriteTemp(std::string_view bytes) override {
    // A failed write may leave part of the text behind.
    if (!Step(2)) return real_->WriteTemp(bytes.substr(0, bytes.size() / 2)) && false;
    return real_->WriteTemp(bytes);
  }
  bool FlushTemp() override { return Step(3) && real_->FlushTemp(); }
  bool CloseTemp() override { return real_->CloseTemp() && Step(4); }
  bool MoveOver(const std::string& from, const std::string& to) override {
    return Step(5) && real_->MoveOver(from, to);
  }
  void Remove(const std::string& path) override { real_->Remove(path); }

 private:
  bool Step(int n) const { return n != failAt_; }
  int failAt_;
  std::unique_ptr<SettingsFileSteps> real_ = CreateSettingsFileSteps();
};

const std::string Old = "[config]\r\nauto_power_off=0\r\n";

TEST(SettingsFile, OldFileIntactAfterAnyFailedStep) {
  for (int failAt = 1; failAt <= 5; ++failAt) {
    SCOPED_TRACE(failAt);
    testing::TempFolder temp;
    std::string path = temp.File("tavrel_config.ini");
    testing::TempFolder::WriteBytes(path, Old);
    FailingSteps steps(failAt);
    EXPECT_EQ(SaveSettings(steps, path, {{"config", "auto_power_off", "1"}}), SaveResult::Failed);
    EXPECT_EQ(testing::TempFolder::Read(path), Old);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "tavrel_config.ini.new"));
  }
}

TEST(SettingsFile, SavesCreatesAndLeavesUnchangedFilesAlone) {
  testing::TempFolder temp;
  std::string path = temp.File("tavrel_config.ini");
  auto steps = CreateSettingsFileSteps();

  // No file yet: it is created, as the profile functions would.
  EXPECT_EQ(SaveSettings(*steps, path, {{"window", "top", "5"}}), SaveResult::Saved);
  EXPECT_EQ(testing::TempFolder::Read(path), "[window]\r\ntop=5\r\n");

  // A stale temporary file from a save cut short does not stop the next one.
  testing::TempFolder::WriteBytes(temp.File("tavrel_config.ini.new"), "half");
  EXPECT_EQ(SaveSettings(*steps, path, {{"window", "top", "6"}}), SaveResult::Saved);
  EXPECT_EQ(testing::TempFolder::Read(path), "[window]\r\ntop=6\r\n");

  // The same value again: not rewritten (its time stamp stays).
  auto stamp = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, stamp - std::chrono::hours(1));
  stamp = std::filesystem::last_write_time(path);
  EXPECT_EQ(SaveSettings(*steps, path, {{"window", "top", "6"}}), SaveResult::Unchanged);
  EXPECT_EQ(std::filesystem::last_write_time(path), stamp);
}

TEST(SettingsFile, EditedMeanwhileIsNotOverwritten) {
  testing::TempFolder temp;
  std::string path = temp.File("tavrel_config.ini");
  testing::TempFolder::WriteBytes(path, Old);
  auto steps = CreateSettingsFileSteps();
  std::string shown = ReadSettingsBytes(*steps, path);
  testing::TempFolder::WriteBytes(path, Old + "foo=1\r\n");  // edited by hand while the window was open
  EXPECT_EQ(SaveSettings(*steps, path, {{"config", "auto_power_off", "1"}}, &shown), SaveResult::ChangedOnDisk);
  EXPECT_EQ(testing::TempFolder::Read(path), Old + "foo=1\r\n");
  shown = ReadSettingsBytes(*steps, path);
  EXPECT_EQ(SaveSettings(*steps, path, {{"config", "auto_power_off", "1"}}, &shown), SaveResult::Saved);
  EXPECT_EQ(testing::TempFolder::Read(path), "[config]\r\nauto_power_off=1\r\nfoo=1\r\n");
}

// UTF-16 with a byte-order mark, as Notepad saves it: "[config]", a Japanese comment, a key.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}
std::string Utf16Be(std::u16string_view text) {
  std::string bytes = "\xFE\xFF";
  for (char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

TEST(SettingsFile, AUtf16FileIsEditedAsUtf16) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;  // empty: refused, the file as it was
    SaveResult result;
  } cases[] = {
      {"little-endian, a key changed",
       Utf16Le(u";\u8a2d\u5b9a \U0001F697\r\n[config]\r\nauto_power_off=0\r\n[window]\r\ntop=1\r\n"),
       Utf16Le(u";\u8a2d\u5b9a \U0001F697\r\n[config]\r\nauto_power_off=2\r\n[window]\r\ntop=1\r\n"),
       SaveResult::Saved},
      {"little-endian, a key added to its section", Utf16Le(u"[config]\r\ndiag_log=1\r\n"),
       Utf16Le(u"[config]\r\ndiag_log=1\r\nauto_power_off=2\r\n"), SaveResult::Saved},
      {"big-endian", Utf16Be(u"[config]\r\nauto_power_off=0\r\n"), Utf16Be(u"[config]\r\nauto_power_off=2\r\n"),
       SaveResult::Saved},
      {"unchanged", Utf16Le(u"[config]\r\nauto_power_off=2\r\n"), Utf16Le(u"[config]\r\nauto_power_off=2\r\n"),
       SaveResult::Unchanged},
      {"an odd length", Utf16Le(u"[config]\r\n") + "x", "", SaveResult::Failed},
      {"a lone surrogate", Utf16Le(u"[config]\r\n;") + std::string("\x00\xD8", 2) + Utf16Le(u"\r\n").substr(2), "",
       SaveResult::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder temp;
    std::string path = temp.File("tavrel_config.ini");
    testing::TempFolder::WriteBytes(path, c.before);
    auto steps = CreateSettingsFileSteps();
    EXPECT_EQ(SaveSettings(*steps, path, {{"config", "auto_power_off", "2"}}), c.result);
    EXPECT_EQ(testing::TempFolder::Read(path), c.after.empty() ? c.before : c.after);
  }
}

TEST(SettingsFile, NoPathWritesNothing) {
  auto steps = CreateSettingsFileSteps();
  EXPECT_EQ(SaveSettings(*steps, "", {{"window", "top", "5"}}), SaveResult::Failed);
}

}  // namespace
}  // namespace tavrel
