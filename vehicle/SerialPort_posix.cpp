// NMEA output on Linux: a serial device named by its absolute path (/dev/ttyUSB0, a pty), set
// to 9600 baud, 8 data bits, no parity, one stop bit, raw, no flow control.
#include "vehicle/SerialPort.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace tavrel {
namespace {

int ToFd(SerialPortHandle port) { return static_cast<int>(port) - 1; }

class PosixSerialPortDriver final : public SerialPortDriver {
 public:
  SerialPortHandle Open(std::string_view name) override {
    // Only an absolute path names a port: a bare "COM5" or "CNCA0" from a Windows settings
    // file must not open a file in whatever folder the service started in.
    if (name.empty() || name[0] != '/') return NoPort;
    std::string path(name);
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return NoPort;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
      ::close(fd);
      return NoPort;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B9600) != 0 || ::cfsetospeed(&tio, B9600) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
      ::close(fd);
      return NoPort;
    }
    return static_cast<SerialPortHandle>(fd) + 1;
  }

  int Write(SerialPortHandle port, const char* bytes, int length) override {
    const int fd = ToFd(port);
    for (int waited = 0;; waited = 1) {
      const ssize_t n = ::write(fd, bytes, static_cast<size_t>(length));
      if (n >= 0) return static_cast<int>(n);
      if (errno == EINTR) continue;
      // A pulled adapter or a pty whose other end has gone fails with EIO or ENXIO.
      if (errno != EAGAIN) return -1;
      if (waited) return 0;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, WriteSliceMs) < 0 && errno != EINTR) return -1;
      if (p.revents & (POLLERR | POLLNVAL)) return -1;
    }
  }

  void Close(SerialPortHandle port) override { ::close(ToFd(port)); }

  bool HungUp(SerialPortHandle port) override {
    pollfd p{ToFd(port), 0, 0};  // POLLHUP and POLLERR are reported whatever is asked
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
  }
};

class SystemUtcClock final : public UtcClock {
 public:
  UtcTime Now() override {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
  }
};

}  // namespace

std::unique_ptr<SerialPortDriver> CreateSerialPortDriver() { return std::make_unique<PosixSerialPortDriver>(); }

std::unique_ptr<UtcClock> CreateUtcClock() { return std::make_unique<SystemUtcClock>(); }

}  // namespace tavrel
