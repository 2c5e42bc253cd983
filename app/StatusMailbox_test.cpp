#include "app/StatusMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tavrel {
namespace {

// A window that never looks at its messages: counts the rings only.
class SilentWindow : public WindowDoorbell {
 public:
  void Ring() override { rings++; }
  bool IsWindowVisible() override { return visible; }
  std::atomic<int> rings{0};
  std::atomic<bool> visible{true};
};

TEST(StatusMailbox, KeepsTheNewestTextOfEachControlAndRingsOncePerBatch) {
  SilentWindow window;
  StatusMailbox mailbox(window);
  mailbox.SetText(StatusControl::HostLine, "rfcomm ホスト:\tホストの準備中...");
  mailbox.SetText(StatusControl::LinkLine, "接続ウエイト (あと 2 秒待機)");
  mailbox.SetText(StatusControl::HostLine, "rfcomm ホスト:\t車載器からの接続待ち...");
  mailbox.SetText(StatusControl::LinkLine, "\t\t<リンク率 0%>");
  EXPECT_EQ(window.rings, 1);

  bool resume = true;
  EXPECT_EQ(mailbox.TakeTexts(resume),
            (std::vector<StatusUpdate>{
                {StatusControl::HostLine, "rfcomm ホスト:\t車載器からの接続待ち..."},
                {StatusControl::LinkLine, "\t\t<リンク率 0%>"}}));
  EXPECT_FALSE(resume);
  EXPECT_TRUE(mailbox.TakeTexts(resume).empty());

  // After the window has taken a batch, the next write rings again.
  mailbox.ShowResumeButton();
  mailbox.SetText(StatusControl::LinkLine, " ");
  EXPECT_EQ(window.rings, 2);
  EXPECT_EQ(mailbox.TakeTexts(resume), (std::vector<StatusUpdate>{{StatusControl::LinkLine, " "}}));
  EXPECT_TRUE(resume);
  mailbox.TakeTexts(resume);
  EXPECT_FALSE(resume);
}

TEST(StatusMailbox, WritersNeverWaitForTheWindow) {
  SilentWindow window;
  StatusMailbox mailbox(window);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; t++) {
    writers.emplace_back([&mailbox, t] {
      auto control = t % 2 ? StatusControl::LinkLine : StatusControl::DetailText;
      for (int i = 0; i < 10000; i++) mailbox.SetText(control, std::to_string(i));
      mailbox.ShowResumeButton();
    });
  }
  for (auto& w : writers) w.join();  // returns although nobody ever took a text
  EXPECT_EQ(window.rings, 1);
  bool resume = false;
  auto texts = mailbox.TakeTexts(resume);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "9999");
  EXPECT_EQ(texts[1].text, "9999");
  EXPECT_TRUE(resume);
}

}  // namespace
}  // namespace tavrel
