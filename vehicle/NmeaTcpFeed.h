#pragma once
#include <cstdint>
#include <memory>

#include "base/Ticks.h"
#include "base/WorkerThread.h"
#include "vehicle/NmeaPortWriter.h"

namespace tavrel {

// The NMEA pairs over TCP for gpsd and navigation software: every client connected to
// 127.0.0.1 on the port gets the same pairs as the serial ports, each through a writer of its
// own. Only the loopback address is ever bound. A client that takes nothing for
// NmeaPortWriter::StallTicks (one that reads nothing) is dropped, and so is one that closes
// while no pair is due, at its next tick: neither holds a slot. At most MaxClients at a time,
// further ones are closed at once. A port that cannot be bound is logged and tried again every
// RetryTicks.
class NmeaTcpFeed {
 public:
  static constexpr int MaxClients = 8;
  static constexpr int RetryTicks = 10;

  // port 0 binds any free port (tests); the setting's 0 means no feed and never gets here.
  NmeaTcpFeed(std::uint16_t port, const Ticks& ticks, NmeaLog log);
  // Stops, waiting at most NmeaStopWaitMs for each thread.
  ~NmeaTcpFeed();
  NmeaTcpFeed(const NmeaTcpFeed&) = delete;
  NmeaTcpFeed& operator=(const NmeaTcpFeed&) = delete;

  // From the connection worker: the newest pair to every client.
  void Offer(const char* pair, int length);
  // Ends the listener and every client; true when every thread ended within its wait.
  bool Stop();

  // The port bound, 0 until the listener is up.
  std::uint16_t BoundPort() const;
  int Clients() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<WorkerThread> thread_;
  const bool sockets_;  // SocketStartup succeeded
};

}  // namespace tavrel
