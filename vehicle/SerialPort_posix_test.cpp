// The Linux serial ports on a real pty: the line settings, the bytes, and the names that open
// nothing.
#include "vehicle/SerialPort.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/WaitUntil.h"
#include "vehicle/NmeaWriter.h"
#include "vehicle/testing/RecordingSerialPort.h"

namespace tavrel {
namespace {

struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) path = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
  int master = -1;
  std::string path;
};

TEST(PosixSerialPort, OpensAPtyRaw9600With8N1AndWritesTheBytes) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  auto driver = CreateSerialPortDriver();
  SerialPortHandle port = driver->Open(pty.path);
  ASSERT_NE(port, NoPort);

  int reader = ::open(pty.path.c_str(), O_RDONLY | O_NOCTTY);  // the settings as the port now has them
  ASSERT_GE(reader, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(reader, &tio), 0);
  ::close(reader);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);  // raw: CR LF go out as they are
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);

  const std::string sentence = "$GPRMC,1*00\r\n";
  driver->Write(port, sentence.data(), static_cast<int>(sentence.size()));
  char got[64] = {};
  ssize_t n = ::read(pty.master, got, sizeof got);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), sentence);
  driver->Close(port);
}

// A port that takes nothing returns 0 after a slice, without cutting what it was given; a
// port whose other end has gone fails, so that its writer closes it and tries again later.
TEST(PosixSerialPort, AFullPortTakesNothingAndAGonePortFails) {
  Pty pty;
  auto driver = CreateSerialPortDriver();
  SerialPortHandle port = driver->Open(pty.path);
  ASSERT_NE(port, NoPort);
  std::string block(4096, 'x');
  int result = 1;
  for (int i = 0; i < 1000 && result > 0; ++i)
    result = driver->Write(port, block.data(), static_cast<int>(block.size()));
  EXPECT_EQ(result, 0);  // nobody reads the master: the buffer is full
  ::close(pty.master);
  pty.master = -1;
  EXPECT_EQ(driver->Write(port, block.data(), 1), -1);
  driver->Close(port);
}

// Two real ports, each opened, written and closed by its own writer thread, while the worker
// hands pairs over and the ports are closed from the main thread: nothing in the driver is
// shared between them (run under ThreadSanitizer), and both ends see whole pairs.
TEST(PosixSerialPort, TwoPortsClosedWhileTheWorkerHandsOver) {
  Pty pty1, pty2;
  auto driver = CreateSerialPortDriver();
  testing::FixedUtcClock clock;
  const Ticks ticks{5};
  NmeaWriter writer(*driver, clock, ticks, nullptr);
  VehicleFix fix;
  writer.InitNmeaOutput(fix, pty1.path, pty2.path, 1, 1, 1.025, 1.025);
  ASSERT_TRUE(testing::WaitUntil([&] { return writer.port1() != NoPort && writer.port2() != NoPort; }));
  fix.latitude = 35.68;
  fix.longitude = 139.77;
  fix.sendReady = 1;
  std::atomic<bool> running{true};
  std::thread worker([&] {
    while (running) {
      writer.WriteNmeaSentences(fix);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::string got1, got2;
  auto readSome = [](int fd, std::string& got) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  };
  for (int fd : {pty1.master, pty2.master}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ASSERT_TRUE(testing::WaitUntil([&] {
    readSome(pty1.master, got1);
    readSome(pty2.master, got2);
    return got1.size() > 1000 && got2.size() > 1000;
  }));
  writer.ClosePorts();
  running = false;
  worker.join();
  for (std::string* got : {&got1, &got2}) {
    EXPECT_EQ(got->rfind("$GPRMC,", 0), 0u);
    EXPECT_NE(got->find("\r\n$GPGGA,"), std::string::npos);
  }
}

// A device that goes while no pair is due (an adapter pulled between links) is closed by its
// writer within a tick or two, not kept open until the next write: an open descriptor holds
// the device's name, and the adapter would come back under another one. Then tried again.
TEST(PosixSerialPort, AnIdlePortWhoseDeviceGoesIsClosedAtOnce) {
  Pty pty;
  auto driver = CreateSerialPortDriver();
  testing::FixedUtcClock clock;
  const Ticks ticks{5};
  std::mutex mutex;
  std::vector<std::string> lines;
  NmeaWriter writer(*driver, clock, ticks, [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  VehicleFix fix;
  writer.InitNmeaOutput(fix, pty.path, "", 1, 1, 1.025, 1.025);
  ASSERT_TRUE(testing::WaitUntil([&] { return writer.port1() != NoPort; }));
  const int fd = static_cast<int>(writer.port1()) - 1;
  EXPECT_FALSE(driver->HungUp(writer.port1()));
  std::this_thread::sleep_for(std::chrono::milliseconds(ticks.ToMs(10)));
  EXPECT_NE(writer.port1(), NoPort);  // idle and present: kept open

  ::close(pty.master);
  pty.master = -1;
  ASSERT_TRUE(testing::WaitUntil([&] { return writer.port1() == NoPort; }));
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // the descriptor itself is closed, not only forgotten
  EXPECT_EQ(writer.MissingPorts(), std::vector<std::string>{pty.path});
  // The line follows the close on the writer's thread.
  ASSERT_TRUE(testing::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return !lines.empty();
  }));
  writer.ClosePorts();
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(lines.front(), "NMEA " + pty.path + ": the device hung up; closed, trying again every 10 s");
}

TEST(PosixSerialPort, OnlyAnAbsolutePathToATerminalNamesAPort) {
  auto driver = CreateSerialPortDriver();
  char file[] = "/tmp/tavrel-serial-XXXXXX";
  int fd = ::mkstemp(file);
  ASSERT_GE(fd, 0);
  ::close(fd);
  for (const char* name :
       {"", "COM5", "CNCA0", "dev/null", "/nonexistent/tty", "/dev/null", static_cast<const char*>(file)}) {
    EXPECT_EQ(driver->Open(name), NoPort) << name;
  }
  ::unlink(file);
}

TEST(PosixSerialPort, ClockIsUtc) {
  UtcTime t = CreateUtcClock()->Now();
  EXPECT_GE(t.year, 2024);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 && t.minute < 60);
}

}  // namespace
}  // namespace tavrel
