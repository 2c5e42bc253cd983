// The TCP feed over real loopback sockets (natively and under Wine).
#include "vehicle/NmeaTcpFeed.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/Socket.h"
#include "base/testing/WaitUntil.h"
#include "vehicle/NmeaWriter.h"

namespace tavrel {
namespace {

using testing::WaitUntil;

struct Sockets {
  Sockets() { SocketStartup(); }
  ~Sockets() { SocketCleanup(); }
};

const std::string WorkedPair =
    "$GPRMC,010203.00,A,3540.800000,N,13946.200000,E,19.439,90.000,050324,,,A*50\r\n"
    "$GPGGA,010203.00,3540.800000,N,13946.200000,E,1,08,1.0,40.000,M,0,M,,0000*7E\r\n";

// Reads what has arrived on s within a short wait; "" once the peer has closed and nothing is left.
std::string ReadSome(SocketHandle s, bool& closed) {
  std::string got;
  std::uint8_t buffer[4096];
  while (WaitReadable(s, 50) == 1) {
    const int n = RecvOnce(s, buffer, sizeof buffer);
    if (n <= 0) {
      closed = true;
      break;
    }
    got.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
  }
  return got;
}

void OfferWorked(NmeaTcpFeed& feed) { feed.Offer(WorkedPair.data(), static_cast<int>(WorkedPair.size())); }

TEST(NmeaTcpFeedTest, ClientsGetWholePairsUpToEightAndLoopbackOnly) {
  Sockets sockets;
  const Ticks ticks{5};
  NmeaTcpFeed feed(0, ticks, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return feed.BoundPort() != 0; }));
  // Connection to anything but 127.0.0.1 is not possible: the listener is bound there alone.
  std::vector<SocketHandle> clients;
  for (int i = 0; i < NmeaTcpFeed::MaxClients; ++i) {
    clients.push_back(ConnectTcp("127.0.0.1", feed.BoundPort()));
    ASSERT_NE(clients.back(), InvalidSocket);
    ASSERT_TRUE(WaitUntil([&] { return feed.Clients() == i + 1; }));
  }
  const SocketHandle ninth = ConnectTcp("127.0.0.1", feed.BoundPort());
  ASSERT_NE(ninth, InvalidSocket);
  bool closed = false;
  ASSERT_TRUE(WaitUntil([&] { return ReadSome(ninth, closed).empty() && closed; }));  // refused
  EXPECT_EQ(feed.Clients(), NmeaTcpFeed::MaxClients);

  OfferWorked(feed);
  for (SocketHandle c : clients) {
    std::string got;
    bool gone = false;
    ASSERT_TRUE(WaitUntil([&] {
      got += ReadSome(c, gone);
      return got.size() >= WorkedPair.size();
    }));
    EXPECT_EQ(got, WorkedPair);
    EXPECT_FALSE(gone);
  }
  // A client that leaves is dropped at the next pair, and makes room for another.
  CloseSocket(clients.back());
  clients.pop_back();
  ASSERT_TRUE(WaitUntil([&] {
    OfferWorked(feed);
    return feed.Clients() == NmeaTcpFeed::MaxClients - 1;
  }));
  EXPECT_TRUE(feed.Stop());
  for (SocketHandle c : clients) {
    bool gone = false;
    EXPECT_TRUE(WaitUntil([&] {
      ReadSome(c, gone);
      return gone;
    }));
    CloseSocket(c);
  }
  CloseSocket(ninth);
}

// A client that never reads is dropped once its buffers are full; the one that reads goes on
// getting every newest pair.
TEST(NmeaTcpFeedTest, AClientThatNeverReadsIsDroppedWithoutSlowingTheOthers) {
  Sockets sockets;
  const Ticks ticks{5};
  NmeaTcpFeed feed(0, ticks, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return feed.BoundPort() != 0; }));
  const SocketHandle sleeper = ConnectTcp("127.0.0.1", feed.BoundPort());
  const SocketHandle reader = ConnectTcp("127.0.0.1", feed.BoundPort());
  ASSERT_TRUE(WaitUntil([&] { return feed.Clients() == 2; }));
  std::atomic<bool> reading{true};
  std::atomic<long long> received{0};
  std::thread readerThread([&] {
    std::uint8_t buffer[8192];
    while (reading) {
      if (WaitReadable(reader, 10) != 1) continue;
      const int n = RecvOnce(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      received += n;
    }
  });
  // Pairs as fast as the feed takes them: the sleeper's buffers fill within megabytes.
  const std::string block = WorkedPair;
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (int i = 0; i < 100; ++i) OfferWorked(feed);
        return feed.Clients() == 1;
      },
      60000));
  const long long before = received.load();
  OfferWorked(feed);
  EXPECT_TRUE(WaitUntil([&] { return received.load() > before; }));
  reading = false;
  readerThread.join();
  EXPECT_TRUE(feed.Stop());
  CloseSocket(sleeper);
  CloseSocket(reader);
}

// Clients that connect and close while no link runs (no pair is due) give their slot back
// at once: eight such cycles leave room for the ninth, which gets the pairs.
TEST(NmeaTcpFeedTest, ClientsThatCloseWhileNoPairIsDueAreDropped) {
  Sockets sockets;
  const Ticks ticks{5};
  NmeaTcpFeed feed(0, ticks, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return feed.BoundPort() != 0; }));
  for (int i = 0; i < NmeaTcpFeed::MaxClients; ++i) {
    const SocketHandle c = ConnectTcp("127.0.0.1", feed.BoundPort());
    ASSERT_NE(c, InvalidSocket);
    ASSERT_TRUE(WaitUntil([&] { return feed.Clients() == 1; }));
    const std::string watch = "?WATCH={\"enable\":true}\n";  // what a client may say: read, dropped
    SendOnce(c, reinterpret_cast<const std::uint8_t*>(watch.data()), static_cast<int>(watch.size()));
    CloseSocket(c);
    ASSERT_TRUE(WaitUntil([&] { return feed.Clients() == 0; })) << "cycle " << i;
  }
  const SocketHandle last = ConnectTcp("127.0.0.1", feed.BoundPort());
  ASSERT_TRUE(WaitUntil([&] { return feed.Clients() == 1; }));
  OfferWorked(feed);
  std::string got;
  bool closed = false;
  EXPECT_TRUE(WaitUntil([&] {
    got += ReadSome(last, closed);
    return got.size() >= WorkedPair.size();
  }));
  EXPECT_EQ(got, WorkedPair);
  EXPECT_TRUE(feed.Stop());
  CloseSocket(last);
}

// A port taken by another program: logged, tried again every ten ticks, bound once it is free.
TEST(NmeaTcpFeedTest, APortThatCannotBeBoundIsTriedAgain) {
  Sockets sockets;
  const SocketHandle other = ListenLoopback(0);
  ASSERT_NE(other, InvalidSocket);
  const std::uint16_t port = LocalPort(other);
  std::mutex mutex;
  std::vector<std::string> lines;
  const Ticks ticks{5};
  NmeaTcpFeed feed(port, ticks, [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  const std::string failed =
      "NMEA over TCP: port " + std::to_string(port) + " cannot be bound; trying again every 10 s";
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return !lines.empty();
  }));
  EXPECT_EQ(feed.BoundPort(), 0);
  CloseSocket(other);
  ASSERT_TRUE(WaitUntil([&] { return feed.BoundPort() == port; }));
  // The line follows the bind: waited for, not assumed.
  const std::string bound = "NMEA over TCP on 127.0.0.1:" + std::to_string(port);
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return lines.back() == bound;
  }));
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(lines.front(), failed);
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace tavrel
