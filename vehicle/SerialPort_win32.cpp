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
bool SetUpNmeaPort(HANDLE handle) {
  if (!SetCommMask(handle, 0)) return false;
  if (!SetupComm(handle, NmeaPortQueueBytes, NmeaPortQueueBytes)) return false;
  COMMTIMEOUTS timeouts = NmeaPortTimeouts();
  if (!SetCommTimeouts(handle, &timeouts)) return false;
  DCB current = {};
  current.DCBlength = sizeof current;
  if (!GetCommState(handle, &current)) return false;
  DCB dcb = NmeaPortState(current);
  return SetCommState(handle, &dcb) != 0;
}

class Win32SerialPortDriver final : public SerialPortDriver {
 public:
  SerialPortHandle Open(std::string_view name) override { return OpenNmeaPort(name); }
  void Write(SerialPortHandle port, const char* bytes, int length) override {
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(port), bytes, static_cast<DWORD>(length), &written, nullptr);
  }
  void Close(SerialPortHandle port) override { CloseHandle(reinterpret_cast<HANDLE>(port)); }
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
  timeouts.WriteTotalTimeoutMultiplier = 20;  // a port that takes nothing gives up after 20 ms a byte
  timeouts.WriteTotalTimeoutConstant = 0;
  return timeouts;
}

DCB NmeaPortState(const DCB& current) {
  // Only these members change; every other one keeps what the port had.
  DCB dcb = current;
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = 9600;
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.ByteSize = 8;
  dcb.StopBits = ONESTOPBIT;
  return dcb;
}

SerialPortHandle OpenNmeaPort(std::string_view name) {
  const std::wstring wideName = Widen(name);
  wchar_t path[DevicePathCapacity];
  if (!FormDevicePath<wchar_t>(wideName, path, DevicePathCapacity)) return NoPort;
  HANDLE handle =
      CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return NoPort;
  if (!SetUpNmeaPort(handle)) {
    CloseHandle(handle);
    return NoPort;
  }
  return reinterpret_cast<SerialPortHandle>(handle);
}

std::unique_ptr<SerialPortDriver> CreateSerialPortDriver() { return std::make_unique<Win32SerialPortDriver>(); }

std::unique_ptr<UtcClock> CreateUtcClock() { return std::make_unique<SystemUtcClock>(); }

}  // namespace tavrel
