#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

namespace tavrel {

// A serial port handle; 0 is "none" (not open).
using SerialPortHandle = std::uintptr_t;
inline constexpr SerialPortHandle NoPort = 0;

// The longest a single write holds its writer, so that a stop is seen soon.
inline constexpr int WriteSliceMs = 100;
// The bounded wait for an output's thread to end: ten slices. A thread that has not ended by
// then is stuck in its driver and is left to the end of the process.
inline constexpr int NmeaStopWaitMs = 10 * WriteSliceMs;

// The serial ports as the NMEA output uses them (CreateFileW & co. in the product).
class SerialPortDriver {
 public:
  virtual ~SerialPortDriver() = default;
  // Opens and sets up the named port for NMEA output (9600 baud, 8 data bits, one stop bit);
  // NoPort when it cannot be opened or set up.
  virtual SerialPortHandle Open(std::string_view name) = 0;
  // Writes what the port takes within one slice of at most WriteSliceMs: the count of bytes
  // written, 0 when the port took nothing in that time (flow control held, a reader that
  // reads nothing), or -1 when the port failed (a device error: the port is of no further
  // use). A slice never cuts what it has not written: the caller goes on from the count.
  virtual int Write(SerialPortHandle port, const char* bytes, int length) = 0;
  // On the thread that writes the port, never during one of its writes.
  virtual void Close(SerialPortHandle port) = 0;
  // Whether the device behind an idle port has gone (a pulled USB adapter, a pty whose other
  // side closed): asked about once a tick while no pair is being written, on the writer's
  // thread, without waiting. A port kept open on a vanished device holds its name, so the
  // adapter plugged in again comes back under another one.
  virtual bool HungUp(SerialPortHandle) { return false; }
};

struct UtcTime {
  int year = 0;  // e.g. 2024
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The PC clock in UTC (GetSystemTime in the product).
class UtcClock {
 public:
  virtual ~UtcClock() = default;
  virtual UtcTime Now() = 0;
};

// The product's seams (SerialPort_win32.cpp, SerialPort_posix.cpp).
std::unique_ptr<SerialPortDriver> CreateSerialPortDriver();
std::unique_ptr<UtcClock> CreateUtcClock();

// Windows build only. Opens "\\.\" + name for NMEA output: 9600 baud, 8 data bits, one stop
// bit, no flow control, 4096-byte queues, writes that return after a slice. Any step
// that fails closes the handle again; the result is then NoPort, as it is for a name whose
// device path would be longer than 4095 characters.
SerialPortHandle OpenNmeaPort(std::string_view name);

}  // namespace tavrel
