#include "diag/LoggedStatusPanel.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/TempFolder.h"
#include "diag/SupportLogFile.h"
#include "diag/testing/FakeLogClock.h"

namespace tavrel {
namespace {

using testing::RecordingStatusPanel;
using testing::TempFolder;

// Through the real log into a real file: what a reader of the log finds.
struct LoggedPanelFixture : ::testing::Test {
  TempFolder folder;
  std::string path = folder.File("tavrel.log");
  RecordingStatusPanel panel;
  SupportLogFile log{std::make_unique<testing::FakeLogClock>(), CreateLogFile(), path};
  LoggedStatusPanel logged{panel, log};

  std::vector<std::string> LoggedTexts() {
    log.Drain();
    std::vector<std::string> texts;
    std::istringstream in(TempFolder::Read(path));
    for (std::string line; std::getline(in, line);) texts.push_back(line.substr(24, line.size() - 25));
    return texts;
  }
};

TEST_F(LoggedPanelFixture, EveryChangeOfAStatusLineIsLoggedOnceAndTheDetailTextNever) {
  logged.SetText(StatusControl::CarUnitLine, "車載器:\t\t検索中...1回目 (あと 10 秒待機)");
  logged.SetText(StatusControl::HostLine, "rfcomm ホスト:\t待機中");
  logged.SetText(StatusControl::DetailText, "TOUCH: 1 (10, 20)");
  logged.SetText(StatusControl::LinkLine, "ヘッドセットサービスを停止中...");
  logged.SetText(StatusControl::HostLine, "rfcomm ホスト:\t待機中");  // unchanged
  logged.SetText(StatusControl::LinkLine, " ");
  logged.ShowResumeButton();
  logged.SetText(StatusControl::LinkLine, "ヘッドセットサービスを停止中...");  // changed back
  EXPECT_THAT(LoggedTexts(), ::testing::ElementsAre(
                                 "carUnitLine: 車載器:\t\t検索中...1回目 (あと 10 秒待機)",
                                 "hostLine: rfcomm ホスト:\t待機中", "linkLine: ヘッドセットサービスを停止中...",
                                 "linkLine:  ", "resume button shown", "linkLine: ヘッドセットサービスを停止中..."));
}

TEST_F(LoggedPanelFixture, ThePanelGetsEveryWriteAsBefore) {
  logged.SetText(StatusControl::HostLine, "a");
  logged.SetText(StatusControl::HostLine, "a");
  logged.SetText(StatusControl::DetailText, "d");
  logged.ShowResumeButton();
  panel.SetVisible(true);
  EXPECT_EQ(panel.Texts(StatusControl::HostLine), (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(panel.Texts(StatusControl::DetailText), (std::vector<std::string>{"d"}));
  EXPECT_TRUE(panel.ResumeShown());
  EXPECT_TRUE(logged.IsWindowVisible());
}

TEST_F(LoggedPanelFixture, ALongTextIsCutAtACharacter) {
  std::string name;
  for (int i = 0; i < 400; ++i) name += "車";
  logged.SetText(StatusControl::CarUnitLine, "車載器:\t\t[x" + name + "]");
  std::vector<std::string> texts = LoggedTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_LE(texts[0].size(), LogEntry::TextCapacity);
  EXPECT_GT(texts[0].size(), LogEntry::TextCapacity - 3);
  EXPECT_EQ(texts[0].find("carUnitLine: 車載器:\t\t[x車車"), 0u);
  EXPECT_EQ(texts[0].substr(texts[0].size() - 3), "車");
}

}  // namespace
}  // namespace tavrel
