#include "bluetooth/BluetoothRecords_win32.h"

#include <cwchar>

#include "base/WideText.h"

namespace tavrel {

const GUID HostServiceClassId = {0x06D12392, 0x19DA, 0x11E1, {0xB3, 0x77, 0x00, 0x0C, 0x29, 0xC2, 0xB3, 0x5C}};

static_assert(sizeof(SOCKADDR_BTH) == 30, "the record the stack expects");

BLUETOOTH_DEVICE_SEARCH_PARAMS CreateKnownDeviceSearch() {
  BLUETOOTH_DEVICE_SEARCH_PARAMS params;
  ZeroMemory(&params, sizeof params);
  params.dwSize = sizeof params;
  params.fReturnAuthenticated = TRUE;
  params.fReturnRemembered = TRUE;
  params.fReturnUnknown = TRUE;
  params.fReturnConnected = TRUE;
  params.fIssueInquiry = FALSE;  // only devices Windows already knows
  params.cTimeoutMultiplier = 10;
  params.hRadio = nullptr;  // every radio
  return params;
}

BLUETOOTH_DEVICE_INFO CreateDeviceInfo() {
  BLUETOOTH_DEVICE_INFO info;
  ZeroMemory(&info, sizeof info);
  info.dwSize = sizeof info;
  return info;
}

KnownDevice KnownDeviceOf(const BLUETOOTH_DEVICE_INFO& info) {
  KnownDevice device;
  device.name = Narrow(std::wstring_view(info.szName, ::wcsnlen(info.szName, BLUETOOTH_MAX_NAME_SIZE)));
  device.address = info.Address.ullLong;
  device.authenticated = info.fAuthenticated != FALSE;
  device.remembered = info.fRemembered != FALSE;
  device.connected = info.fConnected != FALSE;
  return device;
}

SOCKADDR_BTH CreateAnyChannelAddress() {
  SOCKADDR_BTH address;
  ZeroMemory(&address, sizeof address);
  address.addressFamily = AF_BTH;
  address.btAddr = 0;
  address.port = BT_PORT_ANY;
  return address;
}

void FillServiceRecord(ServiceRecord& record, const SOCKADDR_BTH& local) {
  record.local = local;

  ZeroMemory(&record.address, sizeof record.address);
  record.address.LocalAddr.lpSockaddr = reinterpret_cast<sockaddr*>(&record.local);
  record.address.LocalAddr.iSockaddrLength = sizeof record.local;
  record.address.RemoteAddr.lpSockaddr = nullptr;
  record.address.RemoteAddr.iSockaddrLength = 0;
  record.address.iSocketType = SOCK_STREAM;
  record.address.iProtocol = BTHPROTO_RFCOMM;

  WSAQUERYSETW& query = record.query;
  ZeroMemory(&query, sizeof query);
  query.dwSize = sizeof query;
  query.lpszServiceInstanceName = const_cast<wchar_t*>(L"Tavrel host win");
  query.lpServiceClassId = const_cast<GUID*>(&HostServiceClassId);
  query.lpszComment = const_cast<wchar_t*>(L"Tavrel socket server for windows");
  query.dwNameSpace = NS_BTH;
  query.dwNumberOfCsAddrs = 1;
  query.lpcsaBuffer = &record.address;
}

}  // namespace tavrel
