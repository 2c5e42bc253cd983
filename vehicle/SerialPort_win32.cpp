#include "vehicle/SerialPort.h"

#include <string>

#include <windows.h>

#include "base/WideText.h"
#include "vehicle/DevicePath.h"
#include "vehicle/NmeaWriter.h"
#include "vehicle/SerialPort_win32.h"

namespace tavrel {
namespace {

// Everything OpenNmeaPort does after CreateFileW; false at the first step that fails.
bool SetUpNmeaPort(HANDLE handle, const SerialCalls& calls) {
  if (!calls.setCommMask(handle, 0)) return false;
  if (!calls.setupComm(handle, NmeaPortQueueBytes, NmeaPortQueueBytes)) return false;
  COMMTIMEOUTS timeouts = NmeaPortTimeouts();
  if (!calls.setCommTimeouts(handle, &timeouts)) return false;
  DCB current = {};
  current.DCBlength = sizeof current;
  if (!calls.getCommState(handle, &current)) return false;
  DCB dcb = NmeaPortState(current);
  return calls.setCommState(handle, &dcb) != 0;
}

HANDLE AsHandle(SerialPortHandle port) { return reinterpret_cast<HANDLE>(port); }

class Win32SerialPortDriver final : public SerialPortDriver {
 public:
  explicit Win32SerialPortDriver(const SerialCalls& calls) : calls_(calls) {}

  SerialPortHandle Open(std::string_view name) override { return OpenNmeaPort(name, calls_); }
  int Write(SerialPortHandle port, const char* bytes, int length) override {
    DWORD written = 0;
    if (calls_.writeFile(AsHandle(port), bytes, static_cast<DWORD>(length), &written, nullptr))
      return static_cast<int>(written);  // a time-out succeeds with fewer bytes
    // An error state left in place would fail every later write, after a reopen too.
    DWORD errors = 0;
    COMSTAT status = {};
    calls_.clearCommError(AsHandle(port), &errors, &status);
    return -1;
  }
  void Close(SerialPortHandle port) override { calls_.closeHandle(AsHandle(port)); }

 private:
  const SerialCalls calls_;
};

class SystemUtcClock final : public UtcClock {
 public:
  UtcTime Now() override {
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }
};

}  // namespace

COMMTIMEOUTS NmeaPortTimeouts() {
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadIntervalTimeout = MAXDWORD;  // the port is never read
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  // Per byte, a port that takes nothing would hold its writer past a stop.
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = WriteSliceMs;
  return timeouts;
}

DCB NmeaPortState(const DCB& current) {
  // Only these members change; every other one keeps what the port had.
  DCB dcb = current;
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = 9600;
  dcb.fBinary = 1;
  dcb.fParity = FALSE;  // 8N1: a port another program left at even parity would send 8E1
  dcb.Parity = NOPARITY;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDsrSensitivity = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = 0;
  dcb.ByteSize = 8;
  dcb.StopBits = ONESTOPBIT;
  return dcb;
}

SerialPortHandle OpenNmeaPort(std::string_view name, const SerialCalls& calls) {
  const std::wstring wideName = Widen(name);
  wchar_t path[DevicePathCapacity];
  if (!FormDevicePath<wchar_t>(wideName, path, DevicePathCapacity)) return NoPort;
  HANDLE handle =
      calls.createFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return NoPort;
  if (!SetUpNmeaPort(handle, calls)) {
    calls.closeHandle(handle);
    return NoPort;
  }
  return reinterpret_cast<SerialPortHandle>(handle);
}

SerialPortHandle OpenNmeaPort(std::string_view name) { return OpenNmeaPort(name, SerialCalls{}); }

std::unique_ptr<SerialPortDriver> CreateSerialPortDriver(const SerialCalls& calls) {
  return std::make_unique<Win32SerialPortDriver>(calls);
}

std::unique_ptr<SerialPortDriver> CreateSerialPortDriver() { return CreateSerialPortDriver(SerialCalls{}); }

std::unique_ptr<UtcClock> CreateUtcClock() { return std::make_unique<SystemUtcClock>(); }

}  // namespace tavrel
