#include "base/Socket.h"

#include <cerrno>

namespace tavrel {

bool SocketStartup() { return true; }
void SocketCleanup() {}
void CloseSocket(SocketHandle s) { ::close(s); }
int LastSocketError() { return errno; }
int SelectWidth(SocketHandle s) { return s + 1; }

}  // namespace tavrel
