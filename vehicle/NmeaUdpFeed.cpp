#include "vehicle/NmeaUdpFeed.h"

namespace tavrel {

NmeaUdpFeed::NmeaUdpFeed(std::uint16_t port, NmeaLog log)
    : port_(port), log_(std::move(log)), sockets_(SocketStartup()) {
  Log("NMEA over UDP to 127.0.0.1:" + std::to_string(port_));
}

NmeaUdpFeed::~NmeaUdpFeed() {
  if (socket_ != InvalidSocket) CloseSocket(socket_);
  if (sockets_) SocketCleanup();
}

std::string NmeaUdpFeed::name() const { return "UDP 127.0.0.1:" + std::to_string(port_); }

void NmeaUdpFeed::Log(const std::string& line) const {
  if (log_) log_(line);
}

void NmeaUdpFeed::Offer(const char* pair, int length) {
  if (length <= 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (socket_ == InvalidSocket) {
    socket_ = ConnectUdpLoopback(port_);
    if (socket_ == InvalidSocket) {
      ++counters_.errors;
      const bool say = !socketRefused_;
      socketRefused_ = true;
      lock.unlock();
      if (say)
        Log("NMEA over UDP: no socket for 127.0.0.1:" + std::to_string(port_) + " (error " +
            std::to_string(LastSocketError()) + "); tried again with each pair");
      return;
    }
    socketRefused_ = false;
  }
  if (SendOnce(socket_, reinterpret_cast<const std::uint8_t*>(pair), length) == length) {
    ++counters_.written;
    if (outage_ && ++takenInRow_ >= 2) outage_ = false;
    return;
  }
  const int error = LastSocketError();
  ++counters_.errors;
  takenInRow_ = 0;
  if (outage_) return;
  outage_ = true;
  lock.unlock();
  Log("NMEA over UDP to 127.0.0.1:" + std::to_string(port_) + ": a send failed (error " + std::to_string(error) +
      ", nothing listening?); said once until sends are taken again");
}

NmeaPortCounters NmeaUdpFeed::Counters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counters_;
}

}  // namespace tavrel
