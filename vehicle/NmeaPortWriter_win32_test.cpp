// A writer stuck in a driver that ignores the write time-outs, under Windows' own I/O.
#include "vehicle/NmeaPortWriter.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "base/testing/WaitUntil.h"

namespace tavrel {
namespace {

// One port that takes one handle at a time, as a COM port does. Its first handle is a pipe that
// no one reads, where a write blocks past every time-out (an outgoing Bluetooth serial port
// while it connects); later ones take everything at once.
class StuckFirstDriver final : public SerialPortDriver {
 public:
  StuckFirstDriver() {
    server_ = ::CreateNamedPipeW(PipeName, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  }
  ~StuckFirstDriver() override {
    if (server_ != INVALID_HANDLE_VALUE) ::CloseHandle(server_);  // ends a write still stuck
  }
  SerialPortHandle Open(std::string_view) override {
    if (held_) return NoPort;  // exclusive: the handle of a writer left behind keeps it
    HANDLE handle = opens_++ == 0 ? ::CreateFileW(PipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                  : ::CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return NoPort;
    held_ = true;
    return reinterpret_cast<SerialPortHandle>(handle);
  }
  int Write(SerialPortHandle port, const char* bytes, int length) override {
    // More than the pipe holds, whatever the pair's length: the first handle's write blocks.
    static char chunk[65536];
    std::memcpy(chunk, bytes, static_cast<std::size_t>(length));
    writing_ = true;
    DWORD written = 0;
    BOOL ok = ::WriteFile(reinterpret_cast<HANDLE>(port), chunk, sizeof chunk, &written, nullptr);
    writing_ = false;
    return ok ? length : -1;
  }
  void Close(SerialPortHandle port) override {
    ::CloseHandle(reinterpret_cast<HANDLE>(port));
    held_ = false;
  }
  bool Writing() const { return writing_; }

 private:
  static constexpr wchar_t PipeName[] = L"\\\\.\\pipe\\tavrel-stuck-port";
  HANDLE server_ = INVALID_HANDLE_VALUE;
  std::atomic<bool> held_{false};
  std::atomic<bool> writing_{false};
  std::atomic<int> opens_{0};
};

TEST(NmeaPortWriterWin32, AWriteStuckInTheDriverIsCancelledAndTheNextWriterGetsThePort) {
  const Ticks ticks{5};
  StuckFirstDriver driver;
  std::vector<std::string> lines;
  const std::string pair = "$GPRMC,stuck*00\r\n$GPGGA,stuck*00\r\n";

  auto first = NmeaPortWriter::ForPort(driver, "COM9", ticks, [&](const std::string& line) { lines.push_back(line); });
  first->Start();
  ASSERT_TRUE(testing::WaitUntil([&] { return first->port() != NoPort; }));
  first->Offer(pair.data(), static_cast<int>(pair.size()));
  ASSERT_TRUE(testing::WaitUntil([&] { return driver.Writing(); }));
  // The stop's wait runs out with the thread in WriteFile; the cancelled write ends it, and
  // the port's handle is closed.
  EXPECT_TRUE(first->Stop(ticks.ToMs(20)));
  EXPECT_EQ(first->port(), NoPort);

  auto second = NmeaPortWriter::ForPort(driver, "COM9", ticks, [](const std::string&) {});
  second->Start();
  ASSERT_TRUE(testing::WaitUntil([&] { return second->port() != NoPort; }))
      << "the next writer could not open the port";
  second->Offer(pair.data(), static_cast<int>(pair.size()));
  EXPECT_TRUE(testing::WaitUntil([&] { return second->Counters().written == 1; }));
  EXPECT_TRUE(second->Stop(ticks.ToMs(20)));
}

}  // namespace
}  // namespace tavrel
