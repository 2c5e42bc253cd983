#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "base/Socket.h"
#include "base/Ticks.h"
#include "bluetooth/CarUnitFinder.h"

namespace tavrel {

// An address on the host's transport: a Bluetooth address and RFCOMM channel, or an IPv4
// address and TCP port for the development transport.
struct HostAddress {
  std::uint64_t address = 0;
  int channel = 0;
};

// What the host thread does to the operating system: find the car unit, and run one
// listening cycle (open, register, wait, accept, delete the record, close, release). Each
// step reports its own failure so that the host decides what follows.
class HostTransport {
 public:
  virtual ~HostTransport() = default;

  virtual bool FindCarUnit(CarUnit& carUnit) = 0;
  // A peer that is not the car unit found: the car unit known at that address right now.
  virtual bool FindCarUnitAt(std::uint64_t address, CarUnit& carUnit) = 0;

  virtual bool Startup() = 0;                              // WSAStartup 2.2
  virtual bool OpenSocket() = 0;                           // socket(AF_BTH, ...)
  virtual bool CheckProtocol() = 0;                        // getsockopt(SO_PROTOCOL_INFOW)
  virtual bool Bind() = 0;                                 // any local radio, any channel
  virtual bool QueryLocalAddress(HostAddress& local) = 0;  // getsockname
  virtual bool Listen(int backlog) = 0;
  virtual bool RegisterService() = 0;  // WSASetServiceW register
  // select() for reading: 1 ready, 0 time-out, -1 failed.
  virtual int WaitReadable(int timeoutMs) = 0;
  // InvalidSocket on failure; then LastError() tells why.
  virtual SocketHandle Accept(HostAddress& peer) = 0;
  virtual int LastError() = 0;
  virtual void CloseConnection(SocketHandle connection) = 0;
  virtual void DeleteService() = 0;  // WSASetServiceW delete
  virtual void CloseListener() = 0;
  virtual void Cleanup() = 0;  // WSACleanup
  // One tick of the rest after a failed cycle, with nothing open.
  virtual void Rest(const Ticks& ticks) { ticks.Sleep(); }
  // A monotonic clock in milliseconds: the connection wait counts the seconds that passed.
  virtual std::int64_t NowMs();
  // Whether the car unit has a link to this PC's radio now (it pages the PC when it starts),
  // as Windows' record of it says; nullopt where that cannot be told.
  virtual std::optional<bool> CarUnitConnected(const CarUnit&) { return std::nullopt; }
};

// RFCOMM over the Windows Bluetooth stack, with the service record the car unit looks for.
// With `authenticate` the listener requires authentication, so that a device that merely
// claims a paired unit's address cannot connect (a paired unit authenticates with its stored
// key, without a prompt). Where there is no Windows Bluetooth stack (the native build) no car
// unit is ever found.
std::unique_ptr<HostTransport> CreateBluetoothTransport(bool authenticate = true);

// Development transport: TCP on 127.0.0.1:port, no device search and no service record;
// only loopback peers are accepted. Port 0 takes any free port for each cycle.
std::unique_ptr<HostTransport> CreateLoopbackTransport(std::uint16_t port);

}  // namespace tavrel
