#include <winsock2.h>
#include <ws2bth.h>
#include <windows.h>
#include <bluetoothapis.h>

#include <cstring>

#include "bluetooth/HostTransport.h"
#include "link/WideText.h"

namespace tavrel {
namespace {

// The service class the car unit looks for; part of the interface towards it.
const GUID HostServiceClassId = {0x06D12392, 0x19DA, 0x11E1, {0xB3, 0x77, 0x00, 0x0C, 0x29, 0xC2, 0xB3, 0x5C}};

static_assert(sizeof(SOCKADDR_BTH) == 30, "the record the stack expects");

class Win32DeviceEnumerator final : public DeviceEnumerator {
 public:
  bool First(KnownDevice& device) override {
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
    ResetInfo();
    find_ = BluetoothFindFirstDevice(&params, &info_);
    if (!find_) return false;
    Take(device);
    return true;
  }
  bool Next(KnownDevice& device) override {
    ResetInfo();
    if (!BluetoothFindNextDevice(find_, &info_)) return false;
    Take(device);
    return true;
  }
  void Close() override {
    if (find_) BluetoothFindDeviceClose(find_);
    find_ = nullptr;
  }
  ~Win32DeviceEnumerator() override { Close(); }

 private:
  void ResetInfo() {
    ZeroMemory(&info_, sizeof info_);
    info_.dwSize = sizeof info_;
  }
  void Take(KnownDevice& device) {
    info_.szName[BLUETOOTH_MAX_NAME_SIZE - 1] = L'\0';
    device.name = Narrow(info_.szName);
    device.address = info_.Address.ullLong;
  }

  HBLUETOOTH_DEVICE_FIND find_ = nullptr;
  BLUETOOTH_DEVICE_INFO info_;
};

class BluetoothTransport final : public HostTransport {
 public:
  ~BluetoothTransport() override { CloseListener(); }

  bool FindCarUnit(CarUnit& carUnit) override {
    Win32DeviceEnumerator devices;
    return tavrel::FindCarUnit(devices, carUnit);
  }

  bool FindCarUnitAt(std::uint64_t address, CarUnit& carUnit) override {
    Win32DeviceEnumerator devices;
    return tavrel::FindKnownCarUnit(devices, address, carUnit);
  }

  bool Startup() override { return SocketStartup(); }

  bool OpenSocket() override {
    listener_ = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
    return listener_ != INVALID_SOCKET;
  }

  bool CheckProtocol() override {
    WSAPROTOCOL_INFOW info;
    int length = sizeof info;
    return getsockopt(listener_, SOL_SOCKET, SO_PROTOCOL_INFOW, reinterpret_cast<char*>(&info), &length) == 0;
  }

  bool Bind() override {
    // Any local radio and a free channel; getsockname later tells which.
    ZeroMemory(&local_, sizeof local_);
    local_.addressFamily = AF_BTH;
    local_.btAddr = 0;
    local_.port = BT_PORT_ANY;
    return bind(listener_, reinterpret_cast<sockaddr*>(&local_), sizeof local_) == 0;
  }

  bool QueryLocalAddress(HostAddress& local) override {
    int length = sizeof local_;
    bool ok = getsockname(listener_, reinterpret_cast<sockaddr*>(&local_), &length) == 0;
    local = HostAddress{local_.btAddr, static_cast<int>(local_.port)};
    return ok;
  }

  bool Listen(int backlog) override { return listen(listener_, backlog) == 0; }

  bool RegisterService() override {
    ZeroMemory(&address_, sizeof address_);
    address_.LocalAddr.lpSockaddr = reinterpret_cast<sockaddr*>(&local_);
    address_.LocalAddr.iSockaddrLength = sizeof local_;
    address_.RemoteAddr.lpSockaddr = nullptr;
    address_.RemoteAddr.iSockaddrLength = 0;
    address_.iSocketType = SOCK_STREAM;
    address_.iProtocol = BTHPROTO_RFCOMM;

    ZeroMemory(&record_, sizeof record_);
    record_.dwSize = sizeof record_;
    record_.lpszServiceInstanceName = const_cast<wchar_t*>(L"Tavrel host win");
    record_.lpServiceClassId = const_cast<GUID*>(&HostServiceClassId);
    record_.lpszComment = const_cast<wchar_t*>(L"Tavrel socket server for windows");
    record_.dwNameSpace = NS_BTH;
    record_.dwNumberOfCsAddrs = 1;
    record_.lpcsaBuffer = &address_;
    return WSASetServiceW(&record_, RNRSERVICE_REGISTER, 0) == 0;
  }

  int WaitReadable(int timeoutMs) override { return tavrel::WaitReadable(listener_, timeoutMs); }

  SocketHandle Accept(HostAddress& peer) override {
    SOCKADDR_BTH remote;
    ZeroMemory(&remote, sizeof remote);
    int length = sizeof remote;
    SOCKET s = accept(listener_, reinterpret_cast<sockaddr*>(&remote), &length);
    peer = HostAddress{remote.btAddr, static_cast<int>(remote.port)};
    return s;
  }

  int LastError() override { return WSAGetLastError(); }
  void CloseConnection(SocketHandle connection) override { closesocket(connection); }
  void DeleteService() override { WSASetServiceW(&record_, RNRSERVICE_DELETE, 0); }

  void CloseListener() override {
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    listener_ = INVALID_SOCKET;
  }

  void Cleanup() override { SocketCleanup(); }

 private:
  SOCKET listener_ = INVALID_SOCKET;
  SOCKADDR_BTH local_;
  CSADDR_INFO address_;
  WSAQUERYSETW record_;
};

}  // namespace

std::unique_ptr<HostTransport> CreateBluetoothTransport() { return std::make_unique<BluetoothTransport>(); }

}  // namespace tavrel
