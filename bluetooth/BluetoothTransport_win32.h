#pragma once
// The socket calls of the Bluetooth transport's listener and the look at the car unit's record,
// from a table so that tests under Wine (which has no Bluetooth stack) read their arguments.
#include <memory>

#include <winsock2.h>
#include <windows.h>
#include <bluetoothapis.h>
#include <ws2bth.h>

#include "bluetooth/HostTransport.h"

namespace tavrel {

struct RfcommCalls {
  decltype(&::socket) socket = ::socket;
  decltype(&::setsockopt) setsockopt = ::setsockopt;
  decltype(&::listen) listen = ::listen;
  decltype(&::closesocket) closesocket = ::closesocket;
  decltype(&::BluetoothFindFirstRadio) findFirstRadio = ::BluetoothFindFirstRadio;
  decltype(&::BluetoothFindNextRadio) findNextRadio = ::BluetoothFindNextRadio;
  decltype(&::BluetoothFindRadioClose) findRadioClose = ::BluetoothFindRadioClose;
  decltype(&::BluetoothGetDeviceInfo) getDeviceInfo = ::BluetoothGetDeviceInfo;
  decltype(&::CloseHandle) closeHandle = ::CloseHandle;
};

std::unique_ptr<HostTransport> CreateBluetoothTransport(bool authenticate, const RfcommCalls& calls);

}  // namespace tavrel
