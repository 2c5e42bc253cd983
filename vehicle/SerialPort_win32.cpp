#include <windows.h>

#include <string>

#include "base/WideText.h"
#include "vehicle/DevicePath.h"
#include "vehicle/NmeaWriter.h"
#include "vehicle/SerialPort.h"

namespace tavrel {
namespace {

// Everything OpenNmeaPort does after CreateFileW; false at the first step that fails.
bool SetUpNmeaPort(HANDLE handle) {
  if (!SetCommMask(handle, 0)) return false;
  if (!SetupComm(handle, 4096, 4096)) return false;
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadIntervalTimeout = MAXDWORD;  // the port is never read
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = 20;  // a port that takes nothing gives up after 20 ms a byte
  timeouts.WriteTotalTimeoutConstant = 0;
  if (!SetCommTimeouts(handle, &timeouts)) return false;
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) return false;
  // Only these members change; every other one keeps what the port had.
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

SerialPortHandle OpenNmeaPort(std::string_view name) {
  const std::wstring wideName = Widen(name);
  wchar_t path[kDevicePathCapacity];
  if (!FormDevicePath<wchar_t>(wideName, path, kDevicePathCapacity)) return kNoPort;
  HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kNoPort;
  if (!SetUpNmeaPort(handle)) {
    CloseHandle(handle);
    return kNoPort;
  }
  return reinterpret_cast<SerialPortHandle>(handle);
}

std::unique_ptr<SerialPortDriver> CreateSerialPortDriver() { return std::make_unique<Win32SerialPortDriver>(); }

std::unique_ptr<UtcClock> CreateSystemUtcClock() { return std::make_unique<SystemUtcClock>(); }

}  // namespace tavrel
