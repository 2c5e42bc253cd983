#include "base/Socket.h"

#include <cerrno>
#include <cstring>

namespace tavrel {

static int WaitFor(SocketHandle s, int timeoutMs, bool forWrite) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv;
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  int r = forWrite ? select(SelectWidth(s), nullptr, &set, nullptr, &tv)
                   : select(SelectWidth(s), &set, nullptr, nullptr, &tv);
  if (r < 0) return -1;
  return r > 0 && FD_ISSET(s, &set) ? 1 : 0;
}

bool IsConnectionError(int error) {
  return error == SocketHostDown || error == SocketConnectionReset || error == SocketConnectionAborted;
}

int WaitReadable(SocketHandle s, int timeoutMs) { return WaitFor(s, timeoutMs, false); }
int WaitWritable(SocketHandle s, int timeoutMs) { return WaitFor(s, timeoutMs, true); }

int RecvOnce(SocketHandle s, std::uint8_t* buffer, int capacity) {
  return static_cast<int>(recv(s, reinterpret_cast<char*>(buffer), capacity, 0));
}

int SendOnce(SocketHandle s, const std::uint8_t* bytes, int length) {
#ifdef MSG_NOSIGNAL
  const int flags = MSG_NOSIGNAL;  // a peer that has gone must not raise SIGPIPE
#else
  const int flags = 0;
#endif
  return static_cast<int>(send(s, reinterpret_cast<const char*>(bytes), length, flags));
}

void ShutdownSend(SocketHandle s) {
  shutdown(s, 1);  // SHUT_WR and SD_SEND are both 1
}

void ResetSocket(SocketHandle s) {
  linger l;
  l.l_onoff = 1;
  l.l_linger = 0;
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  CloseSocket(s);
}

static sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

SocketHandle ListenLoopback(std::uint16_t port, int backlog) {
  SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == InvalidSocket) return InvalidSocket;
#ifndef _WIN32
  int yes = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
  sockaddr_in a = LoopbackAddress(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, backlog) != 0) {
    CloseSocket(s);
    return InvalidSocket;
  }
  return s;
}

std::uint16_t LocalPort(SocketHandle s) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

SocketHandle ConnectTcp(const char* host, std::uint16_t port) {
  sockaddr_in a = LoopbackAddress(port);
  if (inet_pton(AF_INET, host, &a.sin_addr) != 1) return InvalidSocket;
  SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == InvalidSocket) return InvalidSocket;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    CloseSocket(s);
    return InvalidSocket;
  }
  int yes = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  return s;
}

SocketHandle ConnectUdpLoopback(std::uint16_t port) {
  SocketHandle s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == InvalidSocket) return InvalidSocket;
  sockaddr_in a = LoopbackAddress(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !SetNonBlocking(s)) {
    CloseSocket(s);
    return InvalidSocket;
  }
  return s;
}

SocketHandle AcceptOne(SocketHandle listener, std::uint32_t* peerAddress, std::uint16_t* peerPort) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  socklen_t len = sizeof a;
  SocketHandle s = accept(listener, reinterpret_cast<sockaddr*>(&a), &len);
  if (s == InvalidSocket) return InvalidSocket;
  if (peerAddress) *peerAddress = ntohl(a.sin_addr.s_addr);
  if (peerPort) *peerPort = ntohs(a.sin_port);
  int yes = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  return s;
}

bool ConnectedPair(SocketHandle& a, SocketHandle& b) {
  SocketHandle l = ListenLoopback(0, 1);
  if (l == InvalidSocket) return false;
  a = ConnectTcp("127.0.0.1", LocalPort(l));
  b = a == InvalidSocket ? InvalidSocket : AcceptOne(l);
  CloseSocket(l);
  if (a == InvalidSocket || b == InvalidSocket) {
    if (a != InvalidSocket) CloseSocket(a);
    return false;
  }
  return true;
}

}  // namespace tavrel
