// The listener's authentication through stand-ins for the socket calls (Wine has no Bluetooth
// sockets): SO_BTH_AUTHENTICATE is set before listen, unless bt_authenticate=0 turned it off,
// and a stack that refuses it fails the cycle rather than listening without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bluetooth/BluetoothTransport_win32.h"

namespace tavrel {
namespace {

std::vector<std::string> calls;
bool optionRefused = false;
const SOCKET FakeListener = 0x77;

SOCKET WSAAPI StandInSocket(int family, int type, int protocol) {
  calls.push_back("socket " + std::to_string(family) + " " + std::to_string(type) + " " + std::to_string(protocol));
  return FakeListener;
}
int WSAAPI StandInSetOption(SOCKET s, int level, int name, const char* value, int length) {
  std::string text = "setsockopt " + std::string(s == FakeListener ? "listener" : "other") + " " +
                     std::to_string(level) + " " + std::to_string(static_cast<unsigned>(name)) + " ";
  text += length == sizeof(ULONG) ? std::to_string(*reinterpret_cast<const ULONG*>(value)) : "?";
  calls.push_back(text);
  return optionRefused ? SOCKET_ERROR : 0;
}
int WSAAPI StandInListen(SOCKET s, int backlog) {
  calls.push_back("listen " + std::string(s == FakeListener ? "listener" : "other") + " " + std::to_string(backlog));
  return 0;
}
int WSAAPI StandInClose(SOCKET) { return 0; }

TEST(BluetoothAuthentication, TheListenerRequiresAuthenticationBeforeItListens) {
  const RfcommCalls table{StandInSocket, StandInSetOption, StandInListen, StandInClose};
  // AF_BTH 32, SOCK_STREAM 1, BTHPROTO_RFCOMM 3; SOL_RFCOMM 3, SO_BTH_AUTHENTICATE 0x80000001.
  const std::string socketCall = "socket 32 1 3";
  const std::string optionCall = "setsockopt listener 3 2147483649 1";
  struct Case {
    const char* name;
    bool authenticate;
    bool refused;
    bool listens;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"required", true, false, true, {socketCall, optionCall, "listen listener 10"}},
      {"refused by the stack", true, true, false, {socketCall, optionCall}},
      {"bt_authenticate=0", false, false, true, {socketCall, "listen listener 10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    optionRefused = c.refused;
    auto transport = CreateBluetoothTransport(c.authenticate, table);
    ASSERT_TRUE(transport->OpenSocket());
    EXPECT_EQ(transport->Listen(10), c.listens);
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
}  // namespace tavrel
