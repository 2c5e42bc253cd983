// Writes NMEA sentences for one fix through the real serial ports, for the port and gpsd
// tests. Usage:
//   nmea-probe [--fixed-clock] [--repeat N] [--interval-ms MS]
//              PORT1 PORT2 LATITUDE LONGITUDE ALTITUDE SPEED_KMH BEARING
// An empty port name leaves that port unused. --fixed-clock writes 01:02:03 UTC, 5 March 2024.
// Prints "port1=open|none port2=open|none" and exits 0.
//   nmea-probe --show-state PORT
// Opens PORT with OpenNmeaPort and prints the settings the port then has.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "vehicle/NmeaWriter.h"
#include "vehicle/SerialPort.h"
#include "vehicle/VehicleFix.h"

namespace {

class FixedClock final : public tavrel::UtcClock {
 public:
  tavrel::UtcTime Now() override { return {2024, 3, 5, 1, 2, 3}; }
};

int ShowState(const char* name) {
  const tavrel::SerialPortHandle port = tavrel::OpenNmeaPort(name);
  if (port == tavrel::NoPort) {
    std::printf("none\n");
    return 1;
  }
  HANDLE handle = reinterpret_cast<HANDLE>(port);
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  COMMTIMEOUTS timeouts = {};
  if (!GetCommState(handle, &dcb) || !GetCommTimeouts(handle, &timeouts)) {
    std::printf("unreadable\n");
    CloseHandle(handle);
    return 1;
  }
  // fParity and fRtsControl are left out: Wine rebuilds the state from termios, which keeps
  // neither of them.
  std::printf(
      "baud=%lu bytesize=%d stopbits=%d parity=%d fbinary=%u ctsflow=%u outx=%u inx=%u "
      "xon=%d xoff=%d readinterval=%lu writemultiplier=%lu writeconstant=%lu\n",
      dcb.BaudRate, dcb.ByteSize, dcb.StopBits, dcb.Parity, dcb.fBinary, dcb.fOutxCtsFlow, dcb.fOutX, dcb.fInX,
      dcb.XonChar, dcb.XoffChar, timeouts.ReadIntervalTimeout, timeouts.WriteTotalTimeoutMultiplier,
      timeouts.WriteTotalTimeoutConstant);
  CloseHandle(handle);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--show-state") == 0) return ShowState(argv[2]);
  bool fixedClock = false;
  int repeat = 1;
  int intervalMs = 0;
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    if (std::strcmp(argv[i], "--fixed-clock") == 0) {
      fixedClock = true;
    } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--interval-ms") == 0 && i + 1 < argc) {
      intervalMs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc - i != 7) {
    std::fprintf(stderr, "usage: nmea-probe [options] PORT1 PORT2 LAT LON ALT SPEED BEARING\n");
    return 2;
  }
  auto driver = tavrel::CreateSerialPortDriver();
  FixedClock fixed;
  auto system = tavrel::CreateUtcClock();
  tavrel::NmeaWriter writer(*driver, fixedClock ? static_cast<tavrel::UtcClock&>(fixed) : *system);

  tavrel::VehicleFix fix;
  writer.InitNmeaOutput(fix, argv[i], argv[i + 1], 1, 1, 1.025, 1.025);
  fix.latitude = std::strtod(argv[i + 2], nullptr);
  fix.longitude = std::strtod(argv[i + 3], nullptr);
  fix.altitude = std::strtod(argv[i + 4], nullptr);
  fix.speed = std::strtod(argv[i + 5], nullptr);
  fix.bearing = std::strtod(argv[i + 6], nullptr);
  fix.sendReady = 1;
  std::printf("port1=%s port2=%s\n", writer.port1() ? "open" : "none", writer.port2() ? "open" : "none");
  std::fflush(stdout);
  for (int n = 0; n < repeat; ++n) {
    if (n > 0 && intervalMs > 0) Sleep(static_cast<DWORD>(intervalMs));
    writer.WriteNmeaSentences(fix);
  }
  writer.ClosePorts();
  return 0;
}
