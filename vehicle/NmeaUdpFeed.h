#pragma once
#include <cstdint>
#include <mutex>

#include "base/Socket.h"
#include "vehicle/NmeaPortWriter.h"

namespace tavrel {

// The NMEA pairs as UDP datagrams to 127.0.0.1:<port>, one datagram per RMC+GGA pair, for gpsd
// started as `gpsd udp://127.0.0.1:<port>`. gpsd binds that socket itself, so a restart of this
// program (a settings change, an upgrade) never reaches the clients gpsd serves, as it does
// with gpsd's tcp:// source, which stays inactive once its feed closes.
//
// Nothing waits: a send is one non-blocking call on the connection worker's thread, and a
// datagram nobody takes is lost. A send that fails (nothing listening: the port-unreachable
// answer fails the next send) is one log line per outage; the outage ends with two sends in a
// row taken.
class NmeaUdpFeed {
 public:
  NmeaUdpFeed(std::uint16_t port, NmeaLog log);
  ~NmeaUdpFeed();
  NmeaUdpFeed(const NmeaUdpFeed&) = delete;
  NmeaUdpFeed& operator=(const NmeaUdpFeed&) = delete;

  // From the connection worker: the newest pair, one datagram.
  void Offer(const char* pair, int length);

  std::uint16_t port() const { return port_; }
  // "UDP 127.0.0.1:<port>", the name of its counters' line.
  std::string name() const;
  // written: datagrams sent; errors: sends that failed.
  NmeaPortCounters Counters() const;

 private:
  void Log(const std::string& line) const;

  const std::uint16_t port_;
  const NmeaLog log_;
  const bool sockets_;  // SocketStartup succeeded
  mutable std::mutex mutex_;
  SocketHandle socket_ = InvalidSocket;
  bool outage_ = false;
  bool socketRefused_ = false;  // the socket could not be made: said once
  int takenInRow_ = 0;
  NmeaPortCounters counters_;
};

}  // namespace tavrel
