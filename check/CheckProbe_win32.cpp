#include "check/CheckProbe.h"

#include <windows.h>
#include <bluetoothapis.h>

#include "base/SystemLibrary_win32.h"
#include "base/WideText.h"

namespace tavrel {
namespace {

// bthprops.cpl and shcore.dll are no known DLLs: taken from System32 at run time, never
// imported; null where missing (shcore.dll before Windows 8.1).
struct ProbeCalls {
  decltype(&::BluetoothFindFirstRadio) findFirstRadio =
      SystemFunction<decltype(&::BluetoothFindFirstRadio)>(L"bthprops.cpl", "BluetoothFindFirstRadio");
  decltype(&::BluetoothFindRadioClose) findRadioClose =
      SystemFunction<decltype(&::BluetoothFindRadioClose)>(L"bthprops.cpl", "BluetoothFindRadioClose");
  decltype(&::BluetoothIsConnectable) isConnectable =
      SystemFunction<decltype(&::BluetoothIsConnectable)>(L"bthprops.cpl", "BluetoothIsConnectable");
  // GetDpiForMonitor, Windows 8.1 and later: beyond the headers' Windows 8.
  using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  GetDpiForMonitorCall getDpiForMonitor = SystemFunction<GetDpiForMonitorCall>(L"shcore.dll", "GetDpiForMonitor");
};

constexpr int EffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

class Win32CheckProbe final : public CheckProbe {
 public:
  bool Elevated() override {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const bool elevated = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    ::CloseHandle(token);
    return elevated;
  }

  RadioState Radio() override {
    if (!calls_.findFirstRadio || !calls_.findRadioClose) return RadioState::None;
    BLUETOOTH_FIND_RADIO_PARAMS params = {sizeof params};
    HANDLE radio = nullptr;
    HBLUETOOTH_RADIO_FIND find = calls_.findFirstRadio(&params, &radio);
    if (!find) return RadioState::None;
    calls_.findRadioClose(find);
    // A radio turned off in the settings takes no connection: the car unit's page goes unanswered.
    const bool on = calls_.isConnectable && calls_.isConnectable(radio);
    ::CloseHandle(radio);
    return on ? RadioState::On : RadioState::Off;
  }

  PortState Port(std::string_view name, bool mayOpen) override {
    if (name.empty()) return PortState::Missing;
    if (!mayOpen) return Mapped(Widen(name)) ? PortState::NotOpened : PortState::Missing;
    // No sharing: a port some program holds refuses the open.
    HANDLE port = ::CreateFileW(Widen("\\\\.\\" + std::string(name)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? PortState::Held : PortState::Missing;
    }
    ::CloseHandle(port);
    return PortState::Free;
  }

  int ScalePercent(const MonitorRect& monitor) override {
    if (!calls_.getDpiForMonitor) return 0;
    const POINT centre = {(monitor.left + monitor.right) / 2, (monitor.top + monitor.bottom) / 2};
    HMONITOR handle = ::MonitorFromPoint(centre, MONITOR_DEFAULTTONULL);
    UINT dpiX = 0, dpiY = 0;
    if (!handle || FAILED(calls_.getDpiForMonitor(handle, EffectiveDpi, &dpiX, &dpiY)) || dpiX == 0) return 0;
    return static_cast<int>((dpiX * 100 + 48) / 96);
  }

 private:
  // Whether the system maps the name to a device, without opening it: a DOS device name, or a
  // serial port a driver publishes in the serial map (com0com and the like do both).
  static bool Mapped(const std::wstring& name) {
    wchar_t target[512];
    if (::QueryDosDeviceW(name.c_str(), target, 512) > 0) return true;
    HKEY map = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map) != ERROR_SUCCESS)
      return false;
    bool found = false;
    for (DWORD i = 0; !found; ++i) {
      wchar_t valueName[256];
      wchar_t data[256] = {};
      DWORD nameLength = 256, dataBytes = sizeof data - sizeof data[0], type = 0;
      const LSTATUS status =
          ::RegEnumValueW(map, i, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
      if (status == ERROR_NO_MORE_ITEMS) break;
      found = status == ERROR_SUCCESS && type == REG_SZ && ::lstrcmpiW(data, name.c_str()) == 0;
    }
    ::RegCloseKey(map);
    return found;
  }

  const ProbeCalls calls_;
};

}  // namespace

std::unique_ptr<CheckProbe> CreateCheckProbe() { return std::make_unique<Win32CheckProbe>(); }

}  // namespace tavrel
