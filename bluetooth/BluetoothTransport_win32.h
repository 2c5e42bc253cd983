#pragma once
// The socket calls of the Bluetooth transport's listener, from a table so that tests under
// Wine (which has no Bluetooth sockets) read their arguments.
#include <winsock2.h>
#include <ws2bth.h>

#include <memory>

#include "bluetooth/HostTransport.h"

namespace tavrel {

struct RfcommCalls {
  decltype(&::socket) socket = ::socket;
  decltype(&::setsockopt) setsockopt = ::setsockopt;
  decltype(&::listen) listen = ::listen;
  decltype(&::closesocket) closesocket = ::closesocket;
};

std::unique_ptr<HostTransport> CreateBluetoothTransport(bool authenticate, const RfcommCalls& calls);

}  // namespace tavrel
