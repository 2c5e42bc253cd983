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

TEST(SettingsFile, NoPathWritesNothing) {
  auto steps = CreateSettingsFileSteps();
  EXPECT_EQ(SaveSettings(*steps, "", {{"window", "top", "5"}}), SaveResult::Failed);
}

}  // namespace
}  // namespace tavrel
