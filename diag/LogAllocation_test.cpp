// Logging from the connection worker's path allocates nothing: global operator new is counted
// here, per thread, while a thread logs the way the worker and its status writes do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "diag/LoggedStatusPanel.h"
#include "diag/SupportLogFile.h"
#include "diag/testing/FakeLogClock.h"
#include "diag/testing/TempFolder.h"

namespace {

thread_local long allocations = 0;

void* Allocate(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    long before = allocations;
    body();
    counted = allocations - before;
  });
  worker.join();
  return counted;
}

TEST(LogAllocation, TheCountSeesAnAllocation) {
  EXPECT_GE(AllocationsOnAThread([] { std::string text(100, 'x'); (void)text; }), 1);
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
