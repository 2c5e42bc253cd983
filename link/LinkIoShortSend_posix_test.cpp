// A send that the socket takes only in part: a descriptor handed over in non-blocking mode
// takes what fits in its buffer, and the rest must follow rather than count as sent.
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "link/LinkIo.h"
#include "link/LinkResult.h"

namespace tavrel {
namespace {

TEST(LinkIoShortSend, TheRestFollowsWithinTheTriesAndTheCountIsTheWhole) {
  int pair[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  int small = 4096;
  ASSERT_EQ(0, ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small));
  ASSERT_EQ(0, ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK));
  std::vector<std::uint8_t> bytes(256 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);

  std::vector<std::uint8_t> got;
  std::thread reader([&] {
    std::uint8_t buffer[1024];
    ssize_t n;
    while ((n = ::read(pair[1], buffer, sizeof buffer)) > 0) got.insert(got.end(), buffer, buffer + n);
  });
  SharedFlags flags;
  flags.hostRunning = 1;
  flags.linkActive = 1;
  Ticks ticks{200};
  LinkIo io(pair[0], flags, ticks);
  EXPECT_EQ(static_cast<int>(bytes.size()), io.SendBytes(bytes.data(), static_cast<int>(bytes.size())));
  ::shutdown(pair[0], SHUT_WR);
  reader.join();
  EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes arrived";
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(LinkIoShortSend, BytesLeftWhenTheTriesRunOutAreAFailure) {
  int pair[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  int small = 4096;
  ASSERT_EQ(0, ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small));
  ASSERT_EQ(0, ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK));
  std::vector<std::uint8_t> bytes(256 * 1024, 0x55);  // nobody reads: only a part fits
  SharedFlags flags;
  flags.hostRunning = 1;
  flags.linkActive = 1;
  Ticks ticks{5};
  LinkIo io(pair[0], flags, ticks);
  EXPECT_EQ(LinkTimeout, io.SendBytes(bytes.data(), static_cast<int>(bytes.size())));
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
}  // namespace tavrel
