// Logging from the connection worker's path allocates nothing: the allocations of one thread
// (HeapCount.h) are counted while it logs the way the worker and its status writes do.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/testing/HeapCount.h"
#include "base/testing/TempFolder.h"
#include "diag/LoggedStatusPanel.h"
#include "diag/SupportLogFile.h"
#include "diag/testing/FakeLogClock.h"

namespace tavrel {
namespace {

// A status panel that keeps nothing, so that only the logging is measured.
struct SilentPanel final : StatusPanel {
  void SetText(StatusControl, std::string_view) override {}
  void ShowResumeButton() override {}
  bool IsWindowVisible() override { return true; }
};

// Counts the calling thread's allocations while body runs on a thread of its own.
template <class Body>
long AllocationsOnAThread(Body body) {
  long counted = -1;
  std::thread worker([&] {
    long long before = testing::threadHeapAllocations;
    body();
    counted = static_cast<long>(testing::threadHeapAllocations - before);
  });
  worker.join();
  return counted;
}

TEST(LogAllocation, TheCountSeesAnAllocation) {
  EXPECT_GE(AllocationsOnAThread([] {
              std::string text(100, 'x');
              (void)text;
            }),
            1);
}

TEST(LogAllocation, TheWorkersLoggingAllocatesNothingEvenWhenTheQueueIsFull) {
  testing::TempFolder folder;
  SupportLogFile log(std::make_unique<testing::FakeLogClock>(), CreateLogFile(), folder.File("tavrel.log"));
  ASSERT_TRUE(log.Start(1));
  SilentPanel panel;
  LoggedStatusPanel status(panel, log);
  const std::string longText(3000, 'y');
  long counted = AllocationsOnAThread([&] {
    // Two rounds of the queue and more: some lines find it full and are only counted.
    for (int i = 0; i < 3 * int(LogQueue::SlotCount); ++i) {
      status.SetText(StatusControl::LinkLine, "\t\t<リンク率 25%>");
      status.SetText(StatusControl::LinkLine, i % 2 ? "\t\t<リンク完了>" : "接続ウエイト (あと 2 秒待機)");
      status.SetText(StatusControl::DetailText, "TOUCH");
      status.SetText(StatusControl::HostLine, longText);
      WriteLogLine(&log, "link end: %s, worker exit code %u", "link lost", 3u);
      log.Write(longText);
    }
    status.ShowResumeButton();
  });
  EXPECT_TRUE(log.Stop(10000));
  EXPECT_EQ(counted, 0);
}

}  // namespace
}  // namespace tavrel
