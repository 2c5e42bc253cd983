#include "base/Socket.h"

#include <cerrno>
#include <fcntl.h>

namespace tavrel {

bool SocketStartup() { return true; }
void SocketCleanup() {}
void CloseSocket(SocketHandle s) { ::close(s); }
int LastSocketError() { return errno; }
int SelectWidth(SocketHandle s) { return s + 1; }
bool SetNonBlocking(SocketHandle s) {
  const int flags = ::fcntl(s, F_GETFL);
  return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace tavrel
