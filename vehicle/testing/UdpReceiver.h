#pragma once
// A UDP socket bound to 127.0.0.1 that stands where gpsd's udp:// source listens.
#include <cstring>
#include <string>

#include "base/Socket.h"

namespace tavrel::testing {

class UdpReceiver {
 public:
  // port 0: any free port.
  explicit UdpReceiver(std::uint16_t port = 0) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ != InvalidSocket && ::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      CloseSocket(socket_);
      socket_ = InvalidSocket;
    }
  }
  ~UdpReceiver() {
    if (socket_ != InvalidSocket) CloseSocket(socket_);
  }
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  bool Bound() const { return socket_ != InvalidSocket; }
  std::uint16_t Port() const { return LocalPort(socket_); }
  // One datagram within waitMs, "" when none came.
  std::string Next(int waitMs = 50) {
    if (WaitReadable(socket_, waitMs) != 1) return {};
    char buffer[2048];
    const int n = static_cast<int>(::recv(socket_, buffer, sizeof buffer, 0));
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

 private:
  SocketHandle socket_ = InvalidSocket;
};

}  // namespace tavrel::testing
