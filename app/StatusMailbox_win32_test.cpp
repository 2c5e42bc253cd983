#include "app/StatusMailbox.h"

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>

#include "base/WorkerThread.h"
#include "base/testing/WaitUntil.h"

namespace tavrel {
namespace {

class CountingWindow : public WindowDoorbell {
 public:
  void Ring() override { rings++; }
  bool IsWindowVisible() override { return true; }
  std::atomic<int> rings{0};
};

// A worker ended by TerminateThread wherever it happens to be in its status writes: the window
// gets only whole texts, and the next writer's text arrives at once.
TEST(StatusMailboxWin32Test, WriterEndedByForceLeavesNoHalfTextAndBlocksNobody) {
  for (int round = 0; round < 20; ++round) {
    CountingWindow window;
    StatusMailbox mailbox(window);
    // Made beforehand: a thread ended inside the heap would hold its lock.
    std::string texts[26];
    for (int i = 0; i < 26; ++i) texts[i] = std::string(1400, static_cast<char>('a' + i));
    std::atomic<int> writes{0};
    auto worker = WorkerThread::Start([&] {
      for (int i = 0;; ++i) {
        mailbox.SetText(StatusControl::DetailText, texts[i % 26]);
        writes++;
      }
      return 0u;
    });
    ASSERT_TRUE(worker);
    testing::WaitUntil([&] { return writes >= 1000 + 500 * round; });
    EXPECT_FALSE(StopWorkerThread(*worker, 0));
    ASSERT_TRUE(worker->WaitFor(10000));

    bool resume = false;
    for (const StatusUpdate& update : mailbox.TakeTexts(resume)) {
      ASSERT_EQ(update.text.size(), 1400u);
      ASSERT_EQ(update.text.find_first_not_of(update.text[0]), std::string::npos) << "a half-written text";
    }
    mailbox.SetText(StatusControl::DetailText, "next");
    mailbox.SetText(StatusControl::LinkLine, "\t\t<リンク完了>");
    EXPECT_EQ(mailbox.TakeTexts(resume), (std::vector<StatusUpdate>{{StatusControl::LinkLine, "\t\t<リンク完了>"},
                                                                    {StatusControl::DetailText, "next"}}))
        << "round " << round;
  }
}

}  // namespace
}  // namespace tavrel
