#include "bluetooth/LoopbackTransport.h"

#include <string>

namespace tavrel {
namespace {

constexpr std::uint64_t LoopbackNetwork = 0x7F000000;  // 127.0.0.0/8
constexpr std::uint64_t LoopbackMask = ~0ull << 24;

}  // namespace

LoopbackTransport::~LoopbackTransport() { CloseListener(); }

bool LoopbackTransport::FindCarUnit(CarUnit& carUnit) {
  carUnit = CarUnit{"127.0.0.1:" + std::to_string(port_), LoopbackNetwork, LoopbackMask};
  return true;
}

bool LoopbackTransport::Startup() { return SocketStartup(); }

bool LoopbackTransport::OpenSocket() {
  listener_ = ListenLoopback(port_, 10);
  if (listener_ == InvalidSocket) return false;
  listeningPort_ = LocalPort(listener_);
  return true;
}

bool LoopbackTransport::QueryLocalAddress(HostAddress& local) {
  std::uint16_t port = LocalPort(listener_);
  local = HostAddress{0x7F000001, port};
  return port != 0;
}

int LoopbackTransport::WaitReadable(int timeoutMs) { return tavrel::WaitReadable(listener_, timeoutMs); }

SocketHandle LoopbackTransport::Accept(HostAddress& peer) {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  SocketHandle s = AcceptOne(listener_, &address, &port);
  peer = HostAddress{address, port};
  return s;
}

int LoopbackTransport::LastError() { return LastSocketError(); }

void LoopbackTransport::CloseConnection(SocketHandle connection) { CloseSocket(connection); }

void LoopbackTransport::CloseListener() {
  if (listener_ == InvalidSocket) return;
  CloseSocket(listener_);
  listener_ = InvalidSocket;
  listeningPort_ = 0;
}

void LoopbackTransport::Cleanup() { SocketCleanup(); }

std::unique_ptr<HostTransport> CreateLoopbackTransport(std::uint16_t port) {
  return std::make_unique<LoopbackTransport>(port);
}

}  // namespace tavrel
