#include "bluetooth/BluetoothTransport_win32.h"

#include "base/SystemLibrary_win32.h"
#include "base/WideText.h"
#include "bluetooth/BluetoothRecords_win32.h"
#include "bluetooth/HostTransport.h"

namespace tavrel {
namespace {

// bthprops.cpl is not a known DLL: its functions are taken from System32, never imported.
struct DeviceSearchCalls {
  decltype(&::BluetoothFindFirstDevice) findFirst =
      SystemFunction<decltype(&::BluetoothFindFirstDevice)>(L"bthprops.cpl", "BluetoothFindFirstDevice");
  decltype(&::BluetoothFindNextDevice) findNext =
      SystemFunction<decltype(&::BluetoothFindNextDevice)>(L"bthprops.cpl", "BluetoothFindNextDevice");
  decltype(&::BluetoothFindDeviceClose) findClose =
      SystemFunction<decltype(&::BluetoothFindDeviceClose)>(L"bthprops.cpl", "BluetoothFindDeviceClose");
};

class Win32DeviceEnumerator final : public DeviceEnumerator {
 public:
  bool First(KnownDevice& device) override {
    Close();
    if (!calls_.findFirst || !calls_.findNext || !calls_.findClose) return false;
    BLUETOOTH_DEVICE_SEARCH_PARAMS params = CreateKnownDeviceSearch();
    ResetInfo();
    find_ = calls_.findFirst(&params, &info_);
    if (!find_) return false;
    Take(device);
    return true;
  }
  bool Next(KnownDevice& device) override {
    ResetInfo();
    if (!find_ || !calls_.findNext(find_, &info_)) return false;
    Take(device);
    return true;
  }
  void Close() override {
    if (find_) calls_.findClose(find_);
    find_ = nullptr;
  }
  ~Win32DeviceEnumerator() override { Close(); }

 private:
  void ResetInfo() { info_ = CreateDeviceInfo(); }
  void Take(KnownDevice& device) { device = KnownDeviceOf(info_); }

  const DeviceSearchCalls calls_;
  HBLUETOOTH_DEVICE_FIND find_ = nullptr;
  BLUETOOTH_DEVICE_INFO info_;
};

}  // namespace

std::unique_ptr<DeviceEnumerator> CreateDeviceEnumerator() { return std::make_unique<Win32DeviceEnumerator>(); }

namespace {

class BluetoothTransport final : public HostTransport {
 public:
  BluetoothTransport(bool authenticate, const RfcommCalls& calls) : authenticate_(authenticate), calls_(calls) {}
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
    listener_ = calls_.socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
    return listener_ != INVALID_SOCKET;
  }

  bool CheckProtocol() override {
    WSAPROTOCOL_INFOW info;
    int length = sizeof info;
    return getsockopt(listener_, SOL_SOCKET, SO_PROTOCOL_INFOW, reinterpret_cast<char*>(&info), &length) == 0;
  }

  bool Bind() override {
    // Any local radio and a free channel; getsockname later tells which.
    local_ = CreateAnyChannelAddress();
    return bind(listener_, reinterpret_cast<sockaddr*>(&local_), sizeof local_) == 0;
  }

  bool QueryLocalAddress(HostAddress& local) override {
    int length = sizeof local_;
    bool ok = getsockname(listener_, reinterpret_cast<sockaddr*>(&local_), &length) == 0;
    local = HostAddress{local_.btAddr, static_cast<int>(local_.port)};
    return ok;
  }

  // Authentication is asked for before listening, so that it holds for every connection.
  bool Listen(int backlog) override {
    if (authenticate_) {
      ULONG required = TRUE;
      if (calls_.setsockopt(listener_, SOL_RFCOMM, SO_BTH_AUTHENTICATE, reinterpret_cast<const char*>(&required),
                            sizeof required) != 0)
        return false;
    }
    return calls_.listen(listener_, backlog) == 0;
  }

  bool RegisterService() override {
    FillServiceRecord(record_, local_);
    return WSASetServiceW(&record_.query, RNRSERVICE_REGISTER, 0) == 0;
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
  void DeleteService() override { WSASetServiceW(&record_.query, RNRSERVICE_DELETE, 0); }

  void CloseListener() override {
    if (listener_ != INVALID_SOCKET) calls_.closesocket(listener_);
    listener_ = INVALID_SOCKET;
  }

  void Cleanup() override { SocketCleanup(); }

  // Connected when any radio's record of the car unit says so; unknown without a radio or a
  // record.
  std::optional<bool> CarUnitConnected(const CarUnit& carUnit) override {
    if (!calls_.findFirstRadio || !calls_.findNextRadio || !calls_.findRadioClose || !calls_.getDeviceInfo)
      return std::nullopt;
    BLUETOOTH_FIND_RADIO_PARAMS params = {sizeof params};
    HANDLE radio = nullptr;
    HBLUETOOTH_RADIO_FIND radios = calls_.findFirstRadio(&params, &radio);
    if (!radios) return std::nullopt;
    std::optional<bool> connected;
    do {
      BLUETOOTH_DEVICE_INFO info = CreateDeviceInfo();
      info.Address.ullLong = carUnit.address;
      if (calls_.getDeviceInfo(radio, &info) == ERROR_SUCCESS) connected = connected.value_or(false) || info.fConnected;
      calls_.closeHandle(radio);
    } while (calls_.findNextRadio(radios, &radio));
    calls_.findRadioClose(radios);
    return connected;
  }

 private:
  const bool authenticate_;
  const RfcommCalls calls_;
  SOCKET listener_ = INVALID_SOCKET;
  SOCKADDR_BTH local_;
  ServiceRecord record_;
};

}  // namespace

std::unique_ptr<HostTransport> CreateBluetoothTransport(bool authenticate, const RfcommCalls& calls) {
  return std::make_unique<BluetoothTransport>(authenticate, calls);
}

std::unique_ptr<HostTransport> CreateBluetoothTransport(bool authenticate) {
  return CreateBluetoothTransport(authenticate, RfcommCalls{});
}

}  // namespace tavrel
