#include "vehicle/NmeaWriter.h"

#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vehicle/VehicleData.h"
#include "vehicle/testing/RecordingSerialPort.h"
#include "vehicle/testing/VehicleBody.h"

namespace tavrel {
namespace {

using testing::FixedUtcClock;
using testing::RecordingSerialPort;
using Event = RecordingSerialPort::Event;

const std::string WorkedRmc = "$GPRMC,010203.00,A,3540.800000,N,13946.200000,E,19.439,90.000,050324,,,A*50\r\n";
const std::string WorkedGga = "$GPGGA,010203.00,3540.800000,N,13946.200000,E,1,08,1.0,40.000,M,0,M,,0000*7E\r\n";

VehicleFix WorkedExampleFix() {
  VehicleFix fix;
  ResetVehicleFix(fix, 1, 1, 1.025, 1.025);
  DecodeVehicleData(
      fix, testing::VehicleBody::Satellite(128448.0, 503172.0).Altitude(40).Speed(36).SatelliteHeading(0).data());
  return fix;
}

std::string Format(const VehicleFix& fix, UtcTime time = {2024, 3, 5, 1, 2, 3}) {
  auto buffer = std::make_unique<NmeaBuffer>();  // on the heap, so that AddressSanitizer sees its end
  const int length = FormatNmeaSentences(fix, time, *buffer);
  EXPECT_GE(length, 0);
  EXPECT_LT(length, static_cast<int>(buffer->size()));
  EXPECT_EQ(std::strlen(buffer->data()), static_cast<std::size_t>(length));
  return std::string(buffer->data(), static_cast<std::size_t>(length));
}

// Splits a text into CR LF-ended sentences and checks each one's checksum independently.
std::vector<std::string> CheckedSentences(const std::string& text) {
  std::vector<std::string> sentences;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << text;
    if (end == std::string::npos) break;
    const std::string sentence = text.substr(start, end + 2 - start);
    EXPECT_EQ(sentence[0], '$');
    const std::size_t star = sentence.find('*');
    EXPECT_EQ(star, sentence.size() - 5) << sentence;
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", sum);
    EXPECT_EQ(sentence.substr(star + 1, 2), expected) << sentence;
    sentences.push_back(sentence);
    start = end + 2;
  }
  return sentences;
}

TEST(NmeaFormatTest, WorkedExampleByteForByte) {
  const std::string text = Format(WorkedExampleFix());
  EXPECT_EQ(text, WorkedRmc + WorkedGga);
  EXPECT_EQ(WorkedRmc.size(), 77u);
  EXPECT_EQ(text.size(), 155u);
}

TEST(NmeaFormatTest, ToNmeaAngle) {
  EXPECT_DOUBLE_EQ(ToNmeaAngle(35.68), 3540.8);
  EXPECT_DOUBLE_EQ(ToNmeaAngle(5.5), 530.0);
  EXPECT_DOUBLE_EQ(ToNmeaAngle(0.0), 0.0);
  EXPECT_DOUBLE_EQ(ToNmeaAngle(-35.5), -3570.0);  // floor goes down: why the writer prints magnitudes
}

TEST(NmeaFormatTest, FieldsAndHemispheres) {
  struct Case {
    double latitude, longitude;
    UtcTime time;
    const char* rmcPrefix;
  };
  const Case cases[] = {
      {5.5, 139.77, {2009, 12, 31, 23, 59, 58}, "$GPRMC,235958.00,A,530.000000,N,13946.200000,E,"},
      {-35.5, -139.77, {2024, 3, 5, 1, 2, 3}, "$GPRMC,010203.00,A,3530.000000,S,13946.200000,W,"},
      {-0.25, 0.25, {2024, 3, 5, 1, 2, 3}, "$GPRMC,010203.00,A,15.000000,S,15.000000,E,"},
      {0.0, -0.0, {2024, 3, 5, 1, 2, 3}, "$GPRMC,010203.00,A,0.000000,N,0.000000,E,"},
      {89.999, -179.5, {2024, 3, 5, 1, 2, 3}, "$GPRMC,010203.00,A,8959.940000,N,17930.000000,W,"},
  };
  for (const Case& c : cases) {
    VehicleFix fix = WorkedExampleFix();
    fix.latitude = c.latitude;
    fix.longitude = c.longitude;
    const auto sentences = CheckedSentences(Format(fix, c.time));
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[0].rfind(c.rmcPrefix, 0), 0u) << sentences[0];
    // GGA carries the same position text and the same time.
    const std::string position = std::string(c.rmcPrefix).substr(19);
    EXPECT_EQ(sentences[1].rfind("$GPGGA," + std::string(c.rmcPrefix).substr(7, 10) + position + "1,08,1.0,", 0), 0u)
        << sentences[1];
  }
  VehicleFix fix = WorkedExampleFix();
  EXPECT_NE(Format(fix, {2009, 1, 2, 3, 4, 5}).find(",020109,,,A*"), std::string::npos);
}

TEST(NmeaChecksumTest, Cases) {
  struct Case {
    const char* text;
    int length;  // -1: the whole text
    const char* expected;
  };
  const Case cases[] = {
      {"$J@*00\r\n", -1, "$J@*0A\r\n"},  // leading zero
      {"$k@*00\r\n", -1, "$k@*2B\r\n"},  // upper case
      {"$*00\r\n", -1, "$*00\r\n"},      // nothing between: 00
      {"$ABC,D\r\n", -1, "$ABC,D\r\n"},  // no asterisk: unchanged
      {"$", -1, "$"},                    // too short
      {"$A*00\r\n", 2, "$A*00\r\n"},     // the asterisk lies past the length: not scanned
      {"$A*0", -1, "$A*0"},              // no room for the digits: unchanged
  };
  for (const Case& c : cases) {
    const int length = c.length < 0 ? static_cast<int>(std::strlen(c.text)) : c.length;
    // Exactly length bytes plus a terminator, on the heap, so any write past it is caught.
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(length) + 1);
    std::memcpy(buffer.get(), c.text, static_cast<std::size_t>(length));
    buffer[static_cast<std::size_t>(length)] = '\0';
    AppendNmeaChecksum(buffer.get(), length);
    EXPECT_EQ(std::string(buffer.get(), static_cast<std::size_t>(length)),
              std::string(c.expected, static_cast<std::size_t>(length)))
        << c.text;
  }
}

TEST(NmeaFormatTest, SentencesThatWouldNotFitAreLeftOut) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double latitude, longitude, altitude, speed, bearing;
    const char* first;  // expected sentence types in order, "" for none
    const char* second;
  };
  const Case cases[] = {
      {"huge latitude", 1e300, 1.0, 0, 0, 0, "", ""},
      {"huge western longitude", 1.0, -1e300, 0, 0, 0, "", ""},
      {"huge speed", 1.0, 1.0, 0, 1e300, 0, "$GPGGA", ""},
      {"huge course", 1.0, 1.0, 0, 0, -1e300, "$GPGGA", ""},
      {"huge altitude", 1.0, 1.0, 1e300, 0, 0, "$GPRMC", ""},
      {"just under the limit", 1.0, 1.0, 1e150, 1e140, 0, "$GPRMC", "$GPGGA"},
      {"not a number fits", nan, nan, nan, nan, nan, "$GPRMC", "$GPGGA"},
      {"infinities fit", inf, -inf, -inf, inf, inf, "$GPRMC", "$GPGGA"},
  };
  for (const Case& c : cases) {
    VehicleFix fix;
    fix.latitude = c.latitude;
    fix.longitude = c.longitude;
    fix.altitude = c.altitude;
    fix.speed = c.speed;
    fix.bearing = c.bearing;
    fix.sendReady = 1;
    const auto sentences = CheckedSentences(Format(fix));
    std::vector<std::string> types;
    for (const auto& s : sentences) types.push_back(s.substr(0, 6));
    std::vector<std::string> expected;
    for (const char* t : {c.first, c.second})
      if (*t) expected.push_back(t);
    EXPECT_EQ(types, expected) << c.name;
    for (const auto& s : sentences) EXPECT_LT(s.size(), 256u) << c.name;
  }
}

// Any bit patterns at all: the text stays inside the buffer and holds only whole sentences.
TEST(NmeaFormatTest, RandomBitPatternsGiveWholeSentencesOnly) {
  std::mt19937_64 random(4);
  auto anyDouble = [&] {
    switch (random() % 4) {
      case 0: return std::bit_cast<double>(random());
      case 1: return std::ldexp(static_cast<double>(random() % 2000) - 1000.0, static_cast<int>(random() % 1100) - 50);
      default: return (static_cast<double>(random() % 400000) - 200000.0) / 1000.0;
    }
  };
  for (int i = 0; i < 3000; ++i) {
    VehicleFix fix;
    fix.latitude = anyDouble();
    fix.longitude = anyDouble();
    fix.altitude = anyDouble();
    fix.speed = anyDouble();
    fix.bearing = anyDouble();
    const UtcTime time{static_cast<int>(random() % 200000) - 100000, static_cast<int>(random() % 13), 1, 2, 3, 4};
    CheckedSentences(Format(fix, time));
  }
}

class NmeaWriterTest : public ::testing::Test {
 protected:
  RecordingSerialPort ports;
  FixedUtcClock clock;
  NmeaWriter writer{ports, clock, 20};
  VehicleFix fix;

  void Init(std::string_view port1, std::string_view port2) {
    writer.InitNmeaOutput(fix, port1, port2, 1, 1, 1.025, 1.025);
    fix = WorkedExampleFix();
  }
};

TEST_F(NmeaWriterTest, InitResetsTheFixAndOpensNamedPorts) {
  fix.latitude = 9.0;
  fix.sendReady = 1;
  writer.InitNmeaOutput(fix, "CNCA0", "COM3", 5, 4, 1.5, 0.5);
  EXPECT_EQ(fix.latitude, 0.0);
  EXPECT_EQ(fix.sendReady, 0);
  EXPECT_EQ(fix.positionRenewInterval, 5);
  EXPECT_EQ(fix.degreeRenewInterval, 4);
  EXPECT_EQ(fix.nsVectorAdjust, 1.5);
  EXPECT_EQ(fix.ewVectorAdjust, 0.5);
  const auto events = ports.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, "CNCA0");
  EXPECT_EQ(events[1].text, "COM3");
  EXPECT_EQ(writer.port1(), events[0].port);
  EXPECT_EQ(writer.port2(), events[1].port);
}

// Dead-reckoning settings changed while running reach the worker's fix at its next frame,
// once: what the worker does to the fix afterwards is not undone.
TEST_F(NmeaWriterTest, DeadReckoningSettingsAreTakenOnceByTheWorker) {
  writer.InitNmeaOutput(fix, "", "", 1, 1, 1.025, 1.025);
  fix.latitude = 35.68;
  writer.TakeDeadReckoning(fix);
  EXPECT_EQ(fix.positionRenewInterval, 1);
  writer.SetDeadReckoning(5, 3, 1.5, 0.5);
  EXPECT_EQ(fix.positionRenewInterval, 1);  // nothing until the worker takes them
  writer.TakeDeadReckoning(fix);
  EXPECT_EQ(fix.positionRenewInterval, 5);
  EXPECT_EQ(fix.degreeRenewInterval, 3);
  EXPECT_EQ(fix.nsVectorAdjust, 1.5);
  EXPECT_EQ(fix.ewVectorAdjust, 0.5);
  EXPECT_EQ(fix.latitude, 35.68);  // the position stays
  fix.positionRenewInterval = 2;
  writer.TakeDeadReckoning(fix);
  EXPECT_EQ(fix.positionRenewInterval, 2);
}

TEST_F(NmeaWriterTest, BothPortsGetTheSameBytesPortOneFirst) {
  Init("COM1", "COM2");
  writer.WriteNmeaSentences(fix);
  const auto events = ports.Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].kind, Event::Write);
  EXPECT_EQ(events[2].port, writer.port1());
  EXPECT_EQ(events[3].port, writer.port2());
  EXPECT_EQ(events[2].text, WorkedRmc + WorkedGga);
  EXPECT_EQ(events[3].text, WorkedRmc + WorkedGga);
}

TEST_F(NmeaWriterTest, OnePortOpen) {
  struct Case {
    std::string_view port1, port2;
    bool failPort1;
  };
  for (const Case c : {Case{"", "COM2", false}, Case{"COM1", "COM2", true}, Case{"\\\\.\\COM1", "COM2", true}}) {
    RecordingSerialPort driver;
    NmeaWriter only(driver, clock);
    if (c.failPort1) driver.FailToOpen(std::string(c.port1));
    only.InitNmeaOutput(fix, c.port1, c.port2, 1, 1, 1.025, 1.025);
    fix = WorkedExampleFix();
    only.WriteNmeaSentences(fix);
    EXPECT_EQ(only.port1(), NoPort);
    ASSERT_NE(only.port2(), NoPort);
    EXPECT_EQ(driver.CountOf(Event::Open), c.port1.empty() ? 1 : 2);  // an empty name is never tried
    EXPECT_EQ(driver.WritesTo(only.port2()), std::vector<std::string>{WorkedRmc + WorkedGga});
    EXPECT_EQ(driver.CountOf(Event::Write), 1);
  }
}

TEST_F(NmeaWriterTest, NothingWithoutPortsOrWithoutSendReady) {
  Init("", "");
  writer.WriteNmeaSentences(fix);
  EXPECT_EQ(clock.Reads(), 0);  // neither the clock nor the formatting runs
  EXPECT_TRUE(ports.Events().empty());

  RecordingSerialPort driver;
  NmeaWriter open(driver, clock);
  open.InitNmeaOutput(fix, "COM1", "", 1, 1, 1.025, 1.025);
  fix = WorkedExampleFix();
  for (int notReady : {0, -1}) {
    fix.sendReady = notReady;
    open.WriteNmeaSentences(fix);
  }
  EXPECT_EQ(driver.CountOf(Event::Write), 0);
  fix.sendReady = 1;
  open.WriteNmeaSentences(fix);
  EXPECT_EQ(driver.CountOf(Event::Write), 1);
}

TEST_F(NmeaWriterTest, PortsOpenOnceAndCloseInOrder) {
  ports.FailToOpen("BAD");
  Init("COM1", "BAD");
  Init("COM9", "BAD");  // port 1 is open already; the failed port 2 is tried again only by name
  const SerialPortHandle port1 = writer.port1();
  writer.ClosePorts();
  writer.ClosePorts();
  writer.WriteNmeaSentences(fix);
  const auto events = ports.Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].text, "COM1");
  EXPECT_EQ(events[3].kind, Event::Close);
  EXPECT_EQ(events[3].port, port1);
  EXPECT_EQ(writer.port1(), NoPort);
  EXPECT_EQ(writer.port2(), NoPort);
  EXPECT_EQ(ports.Misuses(), 0);
}

// A writer held inside its write when the ports are closed: ClosePorts gives up after its
// bounded wait without closing anything under the writer, and the writer closes them on its
// way out. The same holds for a writer that never comes out (see the Windows test that ends
// it by force): the ports then stay open until the process ends.
TEST_F(NmeaWriterTest, CloseWhileAWriteIsInProgress) {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false, release = false;
  ports.SetWriteHook([&] {
    std::unique_lock<std::mutex> lock(mutex);
    inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });
  Init("COM1", "COM2");
  const SerialPortHandle port1 = writer.port1(), port2 = writer.port2();
  std::thread worker([&] { writer.WriteNmeaSentences(fix); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return inside; });
  }
  writer.ClosePorts();  // returns after its 20 ms bound
  EXPECT_TRUE(ports.IsOpen(port1));
  EXPECT_TRUE(ports.IsOpen(port2));
  EXPECT_EQ(writer.port1(), NoPort);
  EXPECT_EQ(writer.port2(), NoPort);
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  worker.join();
  EXPECT_FALSE(ports.IsOpen(port1));
  EXPECT_FALSE(ports.IsOpen(port2));
  writer.WriteNmeaSentences(fix);
  const auto events = ports.Events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[2].kind, Event::Write);
  EXPECT_EQ(events[3].kind, Event::Write);
  EXPECT_EQ(events[4].kind, Event::Close);
  EXPECT_EQ(events[4].port, port1);
  EXPECT_EQ(events[5].port, port2);
  EXPECT_EQ(ports.Misuses(), 0);
}

TEST(NmeaWriterRaceTest, ClosingWhileWritingNeverUsesAClosedHandle) {
  for (int round = 0; round < 50; ++round) {
    RecordingSerialPort ports;
    FixedUtcClock clock;
    NmeaWriter writer(ports, clock, 1000);
    VehicleFix fix;
    writer.InitNmeaOutput(fix, "COM1", "COM2", 1, 1, 1.025, 1.025);
    fix = WorkedExampleFix();
    std::atomic<bool> started{false};
    std::thread worker([&] {
      for (int i = 0; i < 200; ++i) {
        writer.WriteNmeaSentences(fix);
        started = true;
      }
    });
    while (!started) std::this_thread::yield();
    writer.ClosePorts();
    worker.join();
    EXPECT_EQ(ports.Misuses(), 0);
    EXPECT_EQ(ports.CountOf(Event::Close), 2);
    const auto events = ports.Events();
    EXPECT_EQ(events.back().kind, Event::Close);  // no write after a close
  }
}

}  // namespace
}  // namespace tavrel
