// The UDP feed over real loopback sockets (natively and under Wine), through the writer that
// the product wires.
#include "vehicle/NmeaUdpFeed.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/WaitUntil.h"
#include "vehicle/NmeaWriter.h"
#include "vehicle/testing/RecordingSerialPort.h"
#include "vehicle/testing/UdpReceiver.h"

namespace tavrel {
namespace {

using testing::UdpReceiver;
using testing::WaitUntil;

struct Sockets {
  Sockets() { SocketStartup(); }
  ~Sockets() { SocketCleanup(); }
};

// Each pair is one datagram, byte for byte, to 127.0.0.1 on the port of the settings; the
// serial port gets the same pair; the counters line names the feed.
TEST(NmeaUdpFeedTest, EachPairIsOneDatagramToTheLoopbackPort) {
  Sockets sockets;
  UdpReceiver gpsd;
  ASSERT_TRUE(gpsd.Bound());
  testing::RecordingSerialPort ports;
  testing::FixedUtcClock clock;
  const Ticks ticks{5};
  std::mutex mutex;
  std::vector<std::string> lines;
  NmeaWriter writer(ports, clock, ticks, [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  VehicleFix fix;
  writer.InitNmeaOutput(fix, "COM1", "", 1, 1, 1.025, 1.025, 0, gpsd.Port());
  EXPECT_EQ(writer.UdpPort(), gpsd.Port());
  const std::string name = "UDP 127.0.0.1:" + std::to_string(gpsd.Port());
  std::vector<std::string> pairs;
  for (int i = 0; i < 3; ++i) {
    fix.latitude = 35.68 + i / 100.0;
    fix.longitude = 139.77;
    fix.sendReady = 1;
    NmeaBuffer buffer;
    pairs.emplace_back(buffer.data(), static_cast<std::size_t>(FormatNmeaSentences(fix, clock.Now(), buffer)));
    writer.WriteNmeaSentences(fix);
    EXPECT_EQ(gpsd.Next(5000), pairs.back()) << "pair " << i;
  }
  EXPECT_EQ(gpsd.Next(), "");  // nothing more, nothing split
  writer.LogCounters();
  EXPECT_TRUE(writer.StopWriters());
  EXPECT_EQ(writer.UdpPort(), 0);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(lines.front(), "NMEA over UDP to 127.0.0.1:" + std::to_string(gpsd.Port()));
  EXPECT_NE(std::find(lines.begin(), lines.end(), NmeaCountersLine(name, {3, 0, 0})), lines.end())
      << ::testing::PrintToString(lines);
}

// Without the setting there is no feed: nothing arrives on the port gpsd would use.
TEST(NmeaUdpFeedTest, PortZeroSendsNothing) {
  Sockets sockets;
  UdpReceiver gpsd;
  testing::RecordingSerialPort ports;
  testing::FixedUtcClock clock;
  const Ticks ticks{5};
  NmeaWriter writer(ports, clock, ticks, nullptr);
  VehicleFix fix;
  writer.InitNmeaOutput(fix, "COM1", "", 1, 1, 1.025, 1.025, 0, 0);
  fix.sendReady = 1;
  writer.WriteNmeaSentences(fix);
  EXPECT_EQ(writer.UdpPort(), 0);
  EXPECT_EQ(gpsd.Next(200), "");
}

}  // namespace
}  // namespace tavrel
