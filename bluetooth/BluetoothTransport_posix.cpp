#include "bluetooth/HostTransport.h"

namespace tavrel {
namespace {

// No Windows Bluetooth stack here: as on a PC without a radio, the search never finds the
// car unit and no socket can be opened.
class NoBluetoothTransport final : public HostTransport {
 public:
  bool FindCarUnit(CarUnit&) override { return false; }
  bool FindCarUnitAt(std::uint64_t, CarUnit&) override { return false; }
  bool Startup() override { return false; }
  bool OpenSocket() override { return false; }
  bool CheckProtocol() override { return false; }
  bool Bind() override { return false; }
  bool QueryLocalAddress(HostAddress&) override { return false; }
  bool Listen(int) override { return false; }
  bool RegisterService() override { return false; }
  int WaitReadable(int) override { return -1; }
  SocketHandle Accept(HostAddress&) override { return InvalidSocket; }
  int LastError() override { return 0; }
  void CloseConnection(SocketHandle) override {}
  void DeleteService() override {}
  void CloseListener() override {}
  void Cleanup() override {}
};

}  // namespace

std::unique_ptr<HostTransport> CreateBluetoothTransport(bool) { return std::make_unique<NoBluetoothTransport>(); }

}  // namespace tavrel
