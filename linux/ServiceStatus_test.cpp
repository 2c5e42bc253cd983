#include "linux/ServiceStatus.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Texts.h"

namespace tavrel {
namespace {

struct RecordingNotifier final : ServiceNotifier {
  void Notify(std::string_view state) override { states.emplace_back(state); }
  void PrintLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> states, lines;
};

TEST(ServiceStatusPanel, ChangedLinesGoToStderrAndJoinedToStatus) {
  RecordingNotifier notifier;
  SharedFlags flags;
  ServiceStatusPanel panel(notifier, flags);
  panel.SetText(StatusControl::CarUnitLine, "車載器:\t\t[SPH-DA09]");
  panel.SetText(StatusControl::HostLine, "rfcomm ホスト:\tホストの準備中...");
  panel.SetText(StatusControl::HostLine, "rfcomm ホスト:\t車載器からの接続待ち...");
  panel.SetText(StatusControl::HostLine, "rfcomm ホスト:\t車載器からの接続待ち...");  // unchanged: nothing
  panel.SetText(StatusControl::DetailText, "x=1\r\ny=2");                             // the window's only
  panel.SetText(StatusControl::LinkLine, "\t\t<リンク完了>");
  panel.SetText(StatusControl::HostLine, "rfcomm ホスト:\t車載器からの接続待ち...\n");
  EXPECT_FALSE(panel.Ready());  // the wait for the car unit is a status, not the start
  EXPECT_THAT(notifier.lines, testing::ElementsAre("車載器:\t\t[SPH-DA09]", "rfcomm ホスト:\tホストの準備中...",
                                                   "rfcomm ホスト:\t車載器からの接続待ち...", "\t\t<リンク完了>",
                                                   "rfcomm ホスト:\t車載器からの接続待ち...\n"));
  EXPECT_THAT(notifier.states,
              testing::ElementsAre(
                  "STATUS=車載器:\t\t[SPH-DA09]", "STATUS=車載器:\t\t[SPH-DA09] | rfcomm ホスト:\tホストの準備中...",
                  "STATUS=車載器:\t\t[SPH-DA09] | rfcomm ホスト:\t車載器からの接続待ち...",
                  "STATUS=車載器:\t\t[SPH-DA09] | rfcomm ホスト:\t車載器からの接続待ち... | \t\t<リンク完了>",
                  // a line break would end the field: one line always
                  "STATUS=車載器:\t\t[SPH-DA09] | rfcomm ホスト:\t車載器からの接続待ち...  | \t\t<リンク完了>"));
  EXPECT_FALSE(panel.IsWindowVisible());
}

TEST(ServiceStatusPanel, ReadyOnceWithTheStatusAsItStands) {
  RecordingNotifier notifier;
  SharedFlags flags;
  ServiceStatusPanel panel(notifier, flags);
  panel.SetReady();  // no car unit, no line yet: ready all the same
  panel.SetText(StatusControl::CarUnitLine, "車載器:\t\t見つかりません");
  panel.SetReady();
  EXPECT_TRUE(panel.Ready());
  EXPECT_THAT(notifier.states, testing::ElementsAre("READY=1\nSTATUS=", "STATUS=車載器:\t\t見つかりません"));
}

TEST(ServiceStatusPanel, NoticeFollowsTheLines) {
  RecordingNotifier notifier;
  SharedFlags flags;
  ServiceStatusPanel panel(notifier, flags);
  panel.SetNotice("input unavailable: /dev/uinput: No such file or directory");
  panel.SetText(StatusControl::LinkLine, "\t\t<リンク完了>");
  EXPECT_THAT(notifier.states, testing::ElementsAre("STATUS=input unavailable: /dev/uinput: No such file or directory",
                                                    "STATUS=\t\t<リンク完了> | input unavailable: /dev/uinput: "
                                                    "No such file or directory"));
  EXPECT_THAT(notifier.lines,
              testing::ElementsAre("input unavailable: /dev/uinput: No such file or directory", "\t\t<リンク完了>"));
}

// A missing NMEA port is named after the notice while it is missing, and leaves the status
// once it is open.
TEST(ServiceStatusPanel, PortNoticeComesAndGoes) {
  RecordingNotifier notifier;
  SharedFlags flags;
  ServiceStatusPanel panel(notifier, flags);
  panel.SetPortNotice("NMEA port missing: /dev/ttyUSB0 (tried again every 10 s)");
  panel.SetNotice("input unavailable");
  panel.SetPortNotice("");
  EXPECT_THAT(
      notifier.states,
      testing::ElementsAre("STATUS=NMEA port missing: /dev/ttyUSB0 (tried again every 10 s)",
                           "STATUS=input unavailable | NMEA port missing: /dev/ttyUSB0 (tried again every 10 s)",
                           "STATUS=input unavailable"));
}

TEST(ServiceStatusPanel, GivingUpTheWaitResumesAtOnce) {
  RecordingNotifier notifier;
  SharedFlags flags;
  ServiceStatusPanel panel(notifier, flags);
  flags.waitPaused = 1;  // as the host sets it before it shows the button
  panel.ShowResumeButton();
  EXPECT_EQ(flags.waitPaused, 0);
  EXPECT_THAT(notifier.lines, testing::ElementsAre(std::string(Text(TextId::DaemonWaitingAgain))));
}

}  // namespace
}  // namespace tavrel
