#include "base/Socket.h"

namespace tavrel {

bool SocketStartup() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
void SocketCleanup() { WSACleanup(); }
void CloseSocket(SocketHandle s) { closesocket(s); }
int LastSocketError() { return WSAGetLastError(); }
int SelectWidth(SocketHandle) { return 0; }
bool SetNonBlocking(SocketHandle s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

}  // namespace tavrel
