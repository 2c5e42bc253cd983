#pragma once
#include <atomic>
#include <cstdint>

#include "bluetooth/HostTransport.h"

namespace tavrel {

// The development transport (--link-tcp PORT): the host listens on 127.0.0.1:PORT in place of
// Bluetooth. The "car unit" is any peer on the loopback network; nothing else can reach a
// socket bound to 127.0.0.1, and the address check refuses anything else all the same.
class LoopbackTransport final : public HostTransport {
 public:
  explicit LoopbackTransport(std::uint16_t port) : port_(port) {}
  ~LoopbackTransport() override;

  bool FindCarUnit(CarUnit& carUnit) override;
  bool FindCarUnitAt(std::uint64_t, CarUnit&) override { return false; }  // no device search
  bool Startup() override;
  bool OpenSocket() override;
  bool CheckProtocol() override { return true; }
  bool Bind() override { return true; }  // done with the socket: bound to 127.0.0.1 only
  bool QueryLocalAddress(HostAddress& local) override;
  bool Listen(int) override { return true; }        // done with the socket, backlog 10
  bool RegisterService() override { return true; }  // no service record over TCP
  int WaitReadable(int timeoutMs) override;
  SocketHandle Accept(HostAddress& peer) override;
  int LastError() override;
  void CloseConnection(SocketHandle connection) override;
  void DeleteService() override {}
  void CloseListener() override;
  void Cleanup() override;

  // The port of the current listening socket (0 while none is open); tests listen on port 0.
  std::uint16_t ListeningPort() const { return listeningPort_; }

 private:
  std::uint16_t port_;
  SocketHandle listener_ = InvalidSocket;
  std::atomic<std::uint16_t> listeningPort_{0};
};

}  // namespace tavrel
