#include "check/CheckReport.h"

#include <gtest/gtest.h>

#include "check/CheckTexts.h"
#include "check/PcItems.h"

namespace tavrel {
namespace {

TEST(CheckReport, OneLinePerItemWithItsMarkAndTheExitCodeSaysWhetherAnyIsNg) {
  std::vector<CheckLine> lines = {
      {CheckMark::Ok, "admin", "管理者として動いています"},
      {CheckMark::None, "logon-task", "ログオン時の自動起動は登録されていません"},
      {CheckMark::Ng, "car-unit", "name\r\nwith a break"},
  };
  EXPECT_EQ(FormatCheckReport(lines),
            "OK admin: 管理者として動いています\n"
            "-- logon-task: ログオン時の自動起動は登録されていません\n"
            "NG car-unit: name  with a break\n");
  EXPECT_EQ(CheckExitCode(lines), 1);
  lines.pop_back();
  EXPECT_EQ(CheckExitCode(lines), 0);
  EXPECT_EQ(CheckExitCode({}), 0);
  EXPECT_EQ(FormatCheckReport({}), "");
}

TEST(CheckTexts, ArgumentsFillTheFieldsInOrderAndAreNeverReadAsFormats) {
  EXPECT_EQ(CheckText(TextId::CheckCarUnitAuthenticated, {"SPH-DA09 %s", "00:11:22:33:44:55"}),
            "車載器 SPH-DA09 %s (00:11:22:33:44:55) はペアリング済みで認証されています");
  // Too few arguments leave the field empty; too many are dropped.
  EXPECT_EQ(CheckText(TextId::CheckPortPresent), " があり、空いています");
  EXPECT_EQ(CheckText(TextId::CheckPortPresent, {"COM3", "COM4"}), "COM3 があり、空いています");
}

// The report follows the program's language, as every other text does.
TEST(CheckTexts, FollowTheLanguageInUse) {
  ASSERT_TRUE(UseLanguage(Language::English));
  const std::string english = CheckText(TextId::CheckCarUnitAuthenticated, {"SPH-DA09", "00:11:22:33:44:55"});
  const std::string report = FormatCheckReport({CheckAdmin(false)});
  ASSERT_TRUE(UseLanguage(Language::Japanese));
  EXPECT_EQ(english, "Car unit SPH-DA09 (00:11:22:33:44:55) is paired and authenticated");
  EXPECT_EQ(report, "NG admin: Not running as administrator. Run tavrel.exe as administrator\n");
}

}  // namespace
}  // namespace tavrel

#include "base/testing/TempFolder.h"
#include "check/CheckCommand.h"

namespace tavrel {
namespace {

TEST(CheckCommand, TheReportInTheFileAndTheExitCode) {
  testing::TempFolder folder;
  std::unique_ptr<SettingsFileSteps> files = CreateSettingsFileSteps();
  const std::string path = folder.File("report.txt");
  const std::vector<CheckLine> lines = {{CheckMark::Ok, "admin", "a"}, {CheckMark::Ng, "settings", "b"}};
  EXPECT_EQ(WriteCheckReport(*files, path, lines), 1);
  std::string bytes;
  ASSERT_EQ(files->ReadAll(path, bytes), SettingsFileSteps::ReadResult::Read);
  EXPECT_EQ(bytes, "OK admin: a\nNG settings: b\n");
  EXPECT_EQ(WriteCheckReport(*files, path, {lines[0]}), 0);
  ASSERT_EQ(files->ReadAll(path, bytes), SettingsFileSteps::ReadResult::Read);
  EXPECT_EQ(bytes, "OK admin: a\n");
  EXPECT_EQ(WriteCheckReport(*files, folder.File("no-such-folder") + "/report.txt", lines), CheckNotWritten);
  EXPECT_EQ(WriteCheckReport(*files, "", lines), CheckNotWritten);
}

}  // namespace
}  // namespace tavrel
