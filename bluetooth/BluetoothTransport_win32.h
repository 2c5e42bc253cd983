#pragma once
// The socket calls of the Bluetooth transport's listener and the look at the car unit's record,
// from a table so that tests under Wine (which has no Bluetooth stack) read their arguments.
#include <memory>

#include <winsock2.h>
#include <windows.h>
#include <bluetoothapis.h>
#include <ws2bth.h>

#include "base/SystemLibrary_win32.h"
#include "bluetooth/HostTransport.h"

namespace tavrel {

struct RfcommCalls {
  decltype(&::socket) socket = ::socket;
  decltype(&::setsockopt) setsockopt = ::setsockopt;
  decltype(&::listen) listen = ::listen;
  decltype(&::closesocket) closesocket = ::closesocket;
  // bthprops.cpl is not a known DLL: taken from System32 at run time, never imported; null
  // where it is missing.
  decltype(&::BluetoothFindFirstRadio) findFirstRadio =
      SystemFunction<decltype(&::BluetoothFindFirstRadio)>(L"bthprops.cpl", "BluetoothFindFirstRadio");
  decltype(&::BluetoothFindNextRadio) findNextRadio =
      SystemFunction<decltype(&::BluetoothFindNextRadio)>(L"bthprops.cpl", "BluetoothFindNextRadio");
  decltype(&::BluetoothFindRadioClose) findRadioClose =
      SystemFunction<decltype(&::BluetoothFindRadioClose)>(L"bthprops.cpl", "BluetoothFindRadioClose");
  decltype(&::BluetoothGetDeviceInfo) getDeviceInfo =
      SystemFunction<decltype(&::BluetoothGetDeviceInfo)>(L"bthprops.cpl", "BluetoothGetDeviceInfo");
  decltype(&::CloseHandle) closeHandle = ::CloseHandle;
};

std::unique_ptr<HostTransport> CreateBluetoothTransport(bool authenticate, const RfcommCalls& calls);

// The device search the transport walks, for a look at the paired devices outside a listening
// cycle (the check).
std::unique_ptr<DeviceEnumerator> CreateDeviceEnumerator();

}  // namespace tavrel
