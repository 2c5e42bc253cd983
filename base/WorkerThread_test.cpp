#include "base/WorkerThread.h"

#include <atomic>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(WorkerThread, TellsTheBodysReturnValueOnlyOnceItHasEnded) {
  for (unsigned returned : {0u, 3u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(returned);
    std::atomic<int> release{0};
    std::unique_ptr<WorkerThread> thread = WorkerThread::Start([&] {
      while (release == 0) {
      }
      return returned;
    });
    ASSERT_NE(thread, nullptr);
    unsigned code = 12345;
    EXPECT_FALSE(thread->ExitCode(code));
    EXPECT_EQ(code, 12345u);
    release = 1;
    ASSERT_TRUE(thread->WaitFor(10000));
    ASSERT_TRUE(thread->ExitCode(code));
    EXPECT_EQ(code, returned);
  }
}

}  // namespace
}  // namespace tavrel
