#pragma once
// The one compatibility layer over Winsock and BSD sockets. The link code above it is the
// same on Windows and Linux, so its tests run over real sockets on both.
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
namespace tavrel {
using SocketHandle = SOCKET;
inline constexpr SocketHandle InvalidSocket = INVALID_SOCKET;
// Errors that accept reports, by what they mean.
inline constexpr int SocketHostDown = WSAEHOSTDOWN;  // also: a peer failed authentication
inline constexpr int SocketConnectionReset = WSAECONNRESET;
inline constexpr int SocketConnectionAborted = WSAECONNABORTED;
inline constexpr int SocketNetworkDown = WSAENETDOWN;
inline constexpr int SocketNotSocket = WSAENOTSOCK;
inline constexpr int SocketInvalid = WSAEINVAL;
}  // namespace tavrel
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
namespace tavrel {
using SocketHandle = int;
inline constexpr SocketHandle InvalidSocket = -1;
inline constexpr int SocketHostDown = EHOSTDOWN;
inline constexpr int SocketConnectionReset = ECONNRESET;
inline constexpr int SocketConnectionAborted = ECONNABORTED;
inline constexpr int SocketNetworkDown = ENETDOWN;
inline constexpr int SocketNotSocket = ENOTSOCK;
inline constexpr int SocketInvalid = EINVAL;
}  // namespace tavrel
#endif

namespace tavrel {

// WSAStartup(2.2) on Windows; nothing elsewhere. Pair every successful call with SocketCleanup.
bool SocketStartup();
void SocketCleanup();

// select() on one socket for at most timeoutMs: 1 ready, 0 time-out, -1 select failed.
int WaitReadable(SocketHandle s, int timeoutMs);
int WaitWritable(SocketHandle s, int timeoutMs);

// One recv / send call with flags 0; the result as the call returns it (-1 on failure).
int RecvOnce(SocketHandle s, std::uint8_t* buffer, int capacity);
int SendOnce(SocketHandle s, const std::uint8_t* bytes, int length);

void CloseSocket(SocketHandle s);
// Ends this side's sending (the peer then reads 0 bytes) and keeps receiving.
void ShutdownSend(SocketHandle s);
// The first argument of select() for this socket (ignored by Winsock).
int SelectWidth(SocketHandle s);
// Closes with a reset instead of an orderly shutdown (SO_LINGER 0).
void ResetSocket(SocketHandle s);
int LastSocketError();
// Sends and receives that would wait fail at once instead.
bool SetNonBlocking(SocketHandle s);
// Whether a failed accept failed for that one incoming connection (a peer that failed
// authentication, reset or gave up), so that the listening socket still serves.
bool IsConnectionError(int error);

// Loopback TCP, for the development transport, the simulator and tests. Never binds to
// anything but 127.0.0.1.
SocketHandle ListenLoopback(std::uint16_t port, int backlog = 10);  // port 0: any free port
std::uint16_t LocalPort(SocketHandle s);
SocketHandle ConnectTcp(const char* host, std::uint16_t port);
// A non-blocking UDP socket connected to 127.0.0.1:port: each SendOnce is one datagram there,
// and a later send may fail once nothing listens (the port-unreachable answer).
SocketHandle ConnectUdpLoopback(std::uint16_t port);
// Accepts one connection; fills the peer's IPv4 address (host order) and port when given.
SocketHandle AcceptOne(SocketHandle listener, std::uint32_t* peerAddress = nullptr, std::uint16_t* peerPort = nullptr);

// A connected pair over loopback TCP (works on both targets); false on failure.
bool ConnectedPair(SocketHandle& a, SocketHandle& b);

}  // namespace tavrel
