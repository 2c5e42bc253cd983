#include "vehicle/NmeaPortWriter.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/WaitUntil.h"
#include "vehicle/NmeaWriter.h"
#include "vehicle/testing/PacedSerialPort.h"
#include "vehicle/testing/RecordingSerialPort.h"

namespace tavrel {
namespace {

using testing::PacedSerialPort;
using testing::WaitUntil;

// Pair number n: the RMC+GGA pair of a fix whose latitude tells n.
std::string Pair(int n) {
  VehicleFix fix;
  fix.latitude = 10.0 + n / 1000.0;
  fix.longitude = 139.77;
  fix.sendReady = 1;
  NmeaBuffer buffer;
  const int length = FormatNmeaSentences(fix, {2024, 3, 5, 1, 2, 3}, buffer);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The numbers of the pairs a stream is made of, in order; -1 for anything that is not a whole
// pair of those offered (half a sentence, a sentence followed by another pair's).
std::vector<int> PairsIn(const std::string& stream, int offered) {
  std::vector<int> found;
  std::size_t at = 0;
  while (at < stream.size()) {
    int match = -1;
    for (int n = 1; n <= offered && match < 0; ++n) {
      const std::string pair = Pair(n);
      if (stream.compare(at, pair.size(), pair) == 0) match = n;
    }
    found.push_back(match);
    if (match < 0) break;
    at += Pair(match).size();
  }
  return found;
}

bool Increasing(const std::vector<int>& pairs) {
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i] < 0 || (i > 0 && pairs[i] <= pairs[i - 1])) return false;
  return true;
}

struct LogLines {
  std::mutex mutex;
  std::vector<std::string> lines;
  NmeaLog Sink() {
    return [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    };
  }
  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const auto& l : lines) n += l == text;
    return n;
  }
};

// Ports of every pace, offered pairs faster than the slow ones take them: each port receives
// whole pairs only, newer and newer, none twice, and the last pair offered in the end; a pair
// is either written or replaced.
TEST(NmeaPortWriterTest, WholePairsOnlyTheNewestWinsAtEveryPace) {
  struct Case {
    const char* name;
    int bytesPerSlice;
  };
  const Case cases[] = {{"fast", 1 << 20}, {"9600 baud", 10}, {"a byte at a time", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacedSerialPort ports;
    ports.Set("COM1", {c.bytesPerSlice});
    const Ticks ticks{5};
    auto writer = NmeaPortWriter::ForPort(ports, "COM1", ticks, nullptr);
    writer->Start();
    ASSERT_TRUE(WaitUntil([&] { return writer->port() != NoPort; }));
    const int offered = 60;
    for (int n = 1; n <= offered; ++n) {
      const std::string pair = Pair(n);
      writer->Offer(pair.data(), static_cast<int>(pair.size()));
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(WaitUntil([&] {
      const NmeaPortCounters k = writer->Counters();
      return k.written + k.replaced == offered;
    }));
    const NmeaPortCounters k = writer->Counters();
    const std::vector<int> pairs = PairsIn(ports.Received("COM1"), offered);
    EXPECT_TRUE(Increasing(pairs));
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs.back(), offered);
    EXPECT_EQ(static_cast<long long>(pairs.size()), k.written);
    EXPECT_EQ(k.errors, 0);
    EXPECT_TRUE(writer->Stop(ticks.ToMs(100)));
    EXPECT_EQ(ports.Closes("COM1"), 1);
    EXPECT_EQ(ports.Misuses(), 0);
  }
}

// A port held inside its first write: the offers never wait for it. The pair it began is
// finished, then the newest one goes out; the pairs between are replaced, never written.
TEST(NmeaPortWriterTest, TheWorkerNeverWaitsAndABegunPairIsFinished) {
  PacedSerialPort ports;
  PacedSerialPort::Line held;
  held.gated = true;
  ports.Set("COM1", held);
  const Ticks ticks{5};
  auto writer = NmeaPortWriter::ForPort(ports, "COM1", ticks, nullptr);
  writer->Start();
  ASSERT_TRUE(WaitUntil([&] { return writer->port() != NoPort; }));
  const std::string first = Pair(1);
  writer->Offer(first.data(), static_cast<int>(first.size()));
  ASSERT_TRUE(WaitUntil([&] { return ports.Writing("COM1"); }));  // held at the gate
  std::atomic<bool> offered{false};
  std::thread worker([&] {
    for (int n = 2; n <= 500; ++n) {
      const std::string pair = Pair(n);
      writer->Offer(pair.data(), static_cast<int>(pair.size()));
    }
    offered = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return offered.load(); }));  // while the port is still held
  ports.Release();
  worker.join();
  ASSERT_TRUE(WaitUntil([&] { return writer->Counters().written == 2; }));
  EXPECT_EQ(PairsIn(ports.Received("COM1"), 500), (std::vector<int>{1, 500}));
  EXPECT_EQ(writer->Counters().replaced, 498);
  EXPECT_TRUE(writer->Stop(ticks.ToMs(100)));
}

// A port named in the settings that is not there yet: named once in the log, tried again every
// ten ticks, opened once it is plugged in, and written from then on. A port whose write fails
// (an adapter pulled out) is closed, logged, and opened again the same way.
TEST(NmeaPortWriterTest, MissingAndFailingPortsComeBack) {
  PacedSerialPort ports;
  PacedSerialPort::Line line;
  line.missing = true;
  ports.Set("COM7", line);
  LogLines log;
  const Ticks ticks{5};
  auto writer = NmeaPortWriter::ForPort(ports, "COM7", ticks, log.Sink());
  writer->Start();
  std::atomic<bool> running{true};
  std::thread worker([&] {
    for (int n = 1; running; n = n % 100 + 1) {
      const std::string pair = Pair(n);
      writer->Offer(pair.data(), static_cast<int>(pair.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return ports.Opens("COM7") >= 3; }));
  EXPECT_EQ(log.Count("NMEA port COM7 cannot be opened; trying again every 10 s"), 1);
  EXPECT_TRUE(ports.Received("COM7").empty());

  line.missing = false;
  line.failAfter = 400;  // in the middle of the third pair
  ports.Set("COM7", line);
  ASSERT_TRUE(WaitUntil([&] { return writer->Counters().errors == 1 && ports.Opens("COM7") >= 5; }));
  ASSERT_TRUE(WaitUntil([&] { return ports.Received("COM7").size() > 1000; }));
  running = false;
  worker.join();
  EXPECT_TRUE(writer->Stop(ticks.ToMs(100)));
  EXPECT_EQ(log.Count("NMEA port COM7 opened"), 2);
  EXPECT_EQ(log.Count("NMEA COM7: a write failed; closed, trying again every 10 s"), 1);
  EXPECT_EQ(ports.Closes("COM7"), 2);  // after the failure, and at the stop
  // Whole pairs after the reopening.
  const std::string after = ports.Received("COM7").substr(400);
  for (int n : PairsIn(after, 100)) EXPECT_GT(n, 0);
  EXPECT_EQ(ports.Misuses(), 0);
}

// The ports said to be missing are the ones whose writers said so: a port still being opened is
// not missing, and one that came back is missing no more (tavreld's status follows this).
TEST(NmeaWriterThreadedTest, MissingPortsAreThoseSaidToBeMissing) {
  PacedSerialPort ports;
  PacedSerialPort::Line slow;
  slow.openGated = true;
  ports.Set("COM1", slow);
  PacedSerialPort::Line gone;
  gone.missing = true;
  ports.Set("COM2", gone);
  testing::FixedUtcClock clock;
  const Ticks ticks{5};
  std::mutex mutex;
  std::vector<std::vector<std::string>> seen;  // MissingPorts at each line, as tavreld asks it
  NmeaWriter* self = nullptr;
  NmeaWriter writer(ports, clock, ticks, [&](const std::string&) {
    auto missing = self->MissingPorts();
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(std::move(missing));
  });
  self = &writer;
  VehicleFix fix;
  writer.InitNmeaOutput(fix, "COM1", "COM2", 1, 1, 1.025, 1.025);
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return !seen.empty();
  }));
  EXPECT_EQ(writer.port1(), NoPort);  // still being opened
  EXPECT_EQ(writer.MissingPorts(), std::vector<std::string>{"COM2"});
  ports.Release();
  ports.Plug("COM2");
  ASSERT_TRUE(WaitUntil([&] { return writer.port1() != NoPort && writer.port2() != NoPort; }));
  EXPECT_TRUE(writer.MissingPorts().empty());
  EXPECT_TRUE(writer.StopWriters());
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(seen.size(), 2u);  // "cannot be opened", then "opened"
  EXPECT_EQ(seen[0], std::vector<std::string>{"COM2"});
  EXPECT_TRUE(seen[1].empty());
}

// The product's writer: a port that takes nothing holds up neither the worker nor the other
// port, and the stop ends both writers within its bound.
TEST(NmeaWriterThreadedTest, APortThatTakesNothingHoldsUpNothing) {
  PacedSerialPort ports;
  ports.Set("COM1", {0});
  ports.Set("COM2", {});
  testing::FixedUtcClock clock;
  const Ticks ticks{1000};
  NmeaWriter writer(ports, clock, ticks, nullptr);
  VehicleFix fix;
  writer.InitNmeaOutput(fix, "COM1", "COM2", 1, 1, 1.025, 1.025);
  ASSERT_TRUE(WaitUntil([&] { return writer.port1() != NoPort && writer.port2() != NoPort; }));
  fix.longitude = 139.77;
  fix.sendReady = 1;
  for (int n = 1; n <= 50; ++n) {
    fix.latitude = 10.0 + n / 1000.0;
    writer.WriteNmeaSentences(fix);
  }
  ASSERT_TRUE(WaitUntil([&] { return ports.Received("COM2").ends_with(Pair(50)); }));
  EXPECT_TRUE(ports.Received("COM1").empty());
  EXPECT_TRUE(writer.StopWriters());
  EXPECT_FALSE(ports.IsOpen("COM1"));
  EXPECT_FALSE(ports.IsOpen("COM2"));
  EXPECT_EQ(ports.Misuses(), 0);
}

// The settings window's restart: the writers stop (their ports closed) and start again with
// other outputs; the worker goes on handing pairs over throughout.
TEST(NmeaWriterThreadedTest, StopAndStartAgainWithOtherPorts) {
  PacedSerialPort ports;
  testing::FixedUtcClock clock;
  const Ticks ticks{5};
  NmeaWriter writer(ports, clock, ticks, nullptr);
  VehicleFix fix;
  writer.InitNmeaOutput(fix, "COM1", "", 1, 1, 1.025, 1.025);
  fix.latitude = 10.001;
  fix.longitude = 139.77;
  fix.sendReady = 1;
  std::atomic<bool> running{true};
  std::thread worker([&] {
    while (running) {
      writer.WriteNmeaSentences(fix);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return !ports.Received("COM1").empty(); }));
  EXPECT_TRUE(writer.StopWriters());
  EXPECT_FALSE(ports.IsOpen("COM1"));
  const std::size_t before = ports.Received("COM1").size();
  writer.StartWriters({"", "COM2", 0});
  ASSERT_TRUE(WaitUntil([&] { return !ports.Received("COM2").empty(); }));
  running = false;
  worker.join();
  writer.ClosePorts();
  EXPECT_EQ(ports.Received("COM1").size(), before);
  EXPECT_EQ(ports.Opens("COM1"), 1);
  EXPECT_EQ(ports.Closes("COM2"), 1);
  EXPECT_EQ(ports.Misuses(), 0);
}

// The worker hands pairs over while the user-interface thread closes the ports: each port is
// closed once, by its own writer, never during a write, and nothing is written after.
TEST(NmeaWriterThreadedTest, ClosingWhileTheWorkerHandsOverIsSafe) {
  for (int round = 0; round < 20; ++round) {
    PacedSerialPort ports;
    testing::FixedUtcClock clock;
    const Ticks ticks{5};
    NmeaWriter writer(ports, clock, ticks, nullptr);
    VehicleFix fix;
    writer.InitNmeaOutput(fix, "COM1", "COM2", 1, 1, 1.025, 1.025);
    fix.latitude = 10.001;
    fix.sendReady = 1;
    std::atomic<bool> started{false};
    std::thread worker([&] {
      for (int i = 0; i < 300; ++i) {
        writer.WriteNmeaSentences(fix);
        writer.LogCounters();
        started = true;
      }
    });
    while (!started) std::this_thread::yield();
    writer.ClosePorts();
    const std::size_t atClose = ports.Received("COM1").size() + ports.Received("COM2").size();
    worker.join();
    EXPECT_EQ(ports.Received("COM1").size() + ports.Received("COM2").size(), atClose);
    EXPECT_FALSE(ports.IsOpen("COM1"));
    EXPECT_FALSE(ports.IsOpen("COM2"));
    EXPECT_LE(ports.Closes("COM1"), 1);
    EXPECT_EQ(ports.Misuses(), 0);
  }
}

}  // namespace
}  // namespace tavrel
