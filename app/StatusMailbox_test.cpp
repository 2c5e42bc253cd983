#include "app/StatusMailbox.h"

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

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
            (std::vector<StatusUpdate>{{StatusControl::HostLine, "rfcomm ホスト:\t車載器からの接続待ち..."},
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

TEST(StatusMailbox, TextsOfEveryLengthTheProgramWritesArriveWhole) {
  SilentWindow window;
  StatusMailbox mailbox(window);
  // A device name of 247 UTF-16 units at its longest in UTF-8: all three-byte characters,
  // or pairs of four-byte ones with one three-byte character.
  std::string threeByte, fourByte;
  for (int i = 0; i < 247; ++i) threeByte += "\u3042";
  for (int i = 0; i < 123; ++i) fourByte += "\U0001F697";
  fourByte += "\u3042";
  DetailTextBuffer detail;
  VehicleFix fix;
  fix.latitude = fix.longitude = fix.altitude = fix.bearing = -1.0e308;
  const std::string longestDetail(FormatDetailText({}, {}, fix, detail));
  for (const std::string& name : {threeByte, fourByte}) {
    const std::string line = "車載器:\t\t[" + name + "]";
    mailbox.SetText(StatusControl::CarUnitLine, line);
    mailbox.SetText(StatusControl::DetailText, longestDetail);
    bool resume = false;
    EXPECT_EQ(mailbox.TakeTexts(resume), (std::vector<StatusUpdate>{{StatusControl::CarUnitLine, line},
                                                                    {StatusControl::DetailText, longestDetail}}));
  }
}

TEST(StatusMailbox, ALongerTextIsCutAtACharacterBoundary) {
  SilentWindow window;
  StatusMailbox mailbox(window);
  std::string name;
  for (int i = 0; i < 400; ++i) name += "\u00E9\u3042\U0001F697";
  const std::string line = "車載器:\t\t[" + name + "]";
  for (StatusControl control :
       {StatusControl::CarUnitLine, StatusControl::HostLine, StatusControl::LinkLine, StatusControl::DetailText}) {
    mailbox.SetText(control, line);
    bool resume = false;
    const auto texts = mailbox.TakeTexts(resume);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, CutAtCharacter(line, StatusTextCapacity(control)));
    EXPECT_GT(texts[0].text.size() + 4, StatusTextCapacity(control));
    EXPECT_TRUE(line.starts_with(texts[0].text));
  }
}

// Writers of long texts on two controls while the window takes them as fast as it can: every
// text the window gets is one that was written, whole. The writers go on until the window has
// taken a few hundred texts, so the two always overlap.
TEST(StatusMailbox, TheWindowNeverSeesAHalfWrittenText) {
  SilentWindow window;
  StatusMailbox mailbox(window);
  std::atomic<int> seen{0};
  std::atomic<int> writing{3};
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; t++) {
    writers.emplace_back([&, t] {
      const auto control = t == 2 ? StatusControl::LinkLine : StatusControl::DetailText;
      const std::size_t length = control == StatusControl::LinkLine ? 200 : 1400;
      std::vector<std::string> texts;
      for (int i = 0; i < 7; i++)
        texts.emplace_back(length - static_cast<std::size_t>(i), static_cast<char>('a' + 3 * i + t));
      for (int i = 0; seen < 300 && i < 50000000; i++) mailbox.SetText(control, texts[i % 7]);
      writing--;
    });
  }
  auto check = [&] {
    bool resume = false;
    for (const StatusUpdate& update : mailbox.TakeTexts(resume)) {
      const std::size_t length = update.control == StatusControl::LinkLine ? 200 : 1400;
      ASSERT_LE(update.text.size(), length);
      ASSERT_GE(update.text.size(), length - 6);
      ASSERT_EQ(update.text.find_first_not_of(update.text[0]), std::string::npos) << "a torn text";
      ++seen;
    }
  };
  while (writing > 0) check();
  for (auto& w : writers) w.join();
  check();
  EXPECT_GE(seen, 300);
}

}  // namespace
}  // namespace tavrel
