#pragma once
// The structures handed to the Windows Bluetooth stack, built in one place so that a test can
// check them field by field with the platform's own layouts.
#include <winsock2.h>
#include <ws2bth.h>
#include <windows.h>
#include <bluetoothapis.h>

#include "bluetooth/CarUnitFinder.h"

namespace tavrel {

// The service class the car unit looks for; part of the interface towards it.
extern const GUID HostServiceClassId;

// The search over the devices Windows already knows, on every radio, without an inquiry.
BLUETOOTH_DEVICE_SEARCH_PARAMS CreateKnownDeviceSearch();
// Receives one device of that search.
BLUETOOTH_DEVICE_INFO CreateDeviceInfo();
// One device of the search as the finder sees it: name, address, and whether Windows has
// paired it, remembers it or is connected to it. The name is cut at the field's end.
KnownDevice KnownDeviceOf(const BLUETOOTH_DEVICE_INFO& info);
// The local address to bind: any radio, and a channel the stack picks.
SOCKADDR_BTH CreateAnyChannelAddress();

// The service record with everything it points to. It points into itself, so it stays where
// it was filled; the stack needs the same record again to delete it.
struct ServiceRecord {
  SOCKADDR_BTH local;
  CSADDR_INFO address;
  WSAQUERYSETW query;

  ServiceRecord() = default;
  ServiceRecord(const ServiceRecord&) = delete;
  ServiceRecord& operator=(const ServiceRecord&) = delete;
};

// Fills the record for the listening socket, whose address getsockname gave as `local`.
void FillServiceRecord(ServiceRecord& record, const SOCKADDR_BTH& local);

}  // namespace tavrel
