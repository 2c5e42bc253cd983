#include "base/Socket.h"

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "base/WorkerThread.h"

namespace tavrel {
namespace {

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SocketStartup()); }
  void TearDown() override { SocketCleanup(); }
};

TEST_F(SocketTest, PairCarriesBytesBothWaysAndReportsPeerClose) {
  SocketHandle a, b;
  ASSERT_TRUE(ConnectedPair(a, b));
  const std::uint8_t out[] = {0x9F, 0x02, 0x00, 0x00, 0x00, 0x9F, 0x03};
  EXPECT_EQ(1, WaitWritable(a, 1000));
  EXPECT_EQ(7, SendOnce(a, out, 7));
  EXPECT_EQ(1, WaitReadable(b, 1000));
  std::uint8_t in[16];
  EXPECT_EQ(7, RecvOnce(b, in, sizeof in));
  EXPECT_EQ(0, std::memcmp(in, out, 7));
  EXPECT_EQ(0, WaitReadable(b, 20));  // nothing more: a time-out
  CloseSocket(a);
  EXPECT_EQ(1, WaitReadable(b, 1000));  // a closed peer reads as ready, then 0 bytes
  EXPECT_EQ(0, RecvOnce(b, in, sizeof in));
  CloseSocket(b);
}

TEST(WorkerThreadTest, WaitsForTheEndAndReportsATimeOut) {
  std::atomic<int> running{1};
  auto t = WorkerThread::Start([&] {
    while (running) std::this_thread::yield();
    return 0u;
  });
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->WaitFor(20));
  running = 0;
  EXPECT_TRUE(StopWorkerThread(*t, 5000));
}

}  // namespace
}  // namespace tavrel
