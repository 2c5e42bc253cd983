// What Linux reports of a UDP feed that nothing takes: the port-unreachable answer fails a
// later send. One log line per outage, however long it lasts; the pairs go on.
#include "vehicle/NmeaUdpFeed.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle/testing/UdpReceiver.h"

namespace tavrel {
namespace {

using testing::UdpReceiver;

const std::string Pair = "$GPRMC,010203.00,A,3540.800000,N,13946.200000,E,19.439,90.000,050324,,,A*50\r\n";

TEST(NmeaUdpFeedPosixTest, NothingListeningIsOneLinePerOutage) {
  std::uint16_t port = 0;
  {
    UdpReceiver probe;  // a port that was free a moment ago
    port = probe.Port();
  }
  std::mutex mutex;
  std::vector<std::string> lines;
  NmeaUdpFeed feed(port, [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  auto said = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return lines.size();
  };
  auto offer = [&](int times) {
    for (int i = 0; i < times; ++i) feed.Offer(Pair.data(), static_cast<int>(Pair.size()));
  };
  const std::string prefix = "NMEA over UDP to 127.0.0.1:" + std::to_string(port) + ": a send failed";

  offer(50);  // a first outage
  EXPECT_EQ(said(), 2u);
  EXPECT_GE(feed.Counters().errors, 10);
  {
    UdpReceiver gpsd(port);  // gpsd starts
    ASSERT_TRUE(gpsd.Bound());
    std::string got;
    for (int i = 0; i < 5 && got.empty(); ++i) {  // the last unreachable answer may fail one send
      offer(1);
      got = gpsd.Next(1000);
    }
    EXPECT_EQ(got, Pair);
    offer(3);
    EXPECT_EQ(said(), 2u);  // taken: nothing to say
  }
  offer(50);  // gpsd has gone: a second outage, said once more
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "NMEA over UDP to 127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(prefix, 0), 0u) << lines[2];
}

}  // namespace
}  // namespace tavrel
