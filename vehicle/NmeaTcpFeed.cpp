#include "vehicle/NmeaTcpFeed.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/Socket.h"

namespace tavrel {
namespace {

// A client's send buffer: some twenty seconds of pairs, so that little is held for a client
// that has stopped reading before it is dropped.
constexpr int ClientSendBufferBytes = 16 * 1024;

SocketHandle ToSocket(SerialPortHandle port) { return static_cast<SocketHandle>(port - 1); }
SerialPortHandle ToPort(SocketHandle s) { return static_cast<SerialPortHandle>(s) + 1; }

class TcpClientPorts final : public SerialPortDriver {
 public:
  SerialPortHandle Open(std::string_view) override { return NoPort; }
  int Write(SerialPortHandle port, const char* bytes, int length) override {
    // A client whose buffers are full takes nothing in this slice; its writer drops it once it
    // has taken nothing for NmeaPortWriter::StallTicks.
    const int ready = WaitWritable(ToSocket(port), WriteSliceMs);
    if (ready == 0) return 0;
    const int n = ready < 0 ? -1 : SendOnce(ToSocket(port), reinterpret_cast<const std::uint8_t*>(bytes), length);
    return n > 0 ? n : -1;
  }
  void Close(SerialPortHandle port) override { CloseSocket(ToSocket(port)); }
  // A client that closed while no pair was due: its read of 0 bytes (what it sent, a gpsd
  // WATCH command and the like, is read and dropped).
  bool HungUp(SerialPortHandle port) override {
    std::uint8_t ignored[512];
    while (WaitReadable(ToSocket(port), 0) == 1) {
      const int n = RecvOnce(ToSocket(port), ignored, sizeof ignored);
      if (n <= 0) return true;
    }
    return false;
  }
};

}  // namespace

struct NmeaTcpFeed::Shared {
  Shared(std::uint16_t p, const Ticks& t, NmeaLog l) : port(p), ticks(t), log(std::move(l)) {}

  const std::uint16_t port;
  const Ticks ticks;
  const NmeaLog log;
  TcpClientPorts sockets;
  std::atomic<bool> stop{false};
  std::atomic<std::uint16_t> boundPort{0};
  mutable std::mutex mutex;  // guards clients: changed on the feed's thread, offered to by the worker
  std::vector<std::unique_ptr<NmeaPortWriter>> clients;
  int served = 0;

  void Log(const std::string& line) const {
    if (log) log(line);
  }
  // Sleeps count ticks in slices, so that a stop is seen within a slice.
  void WaitTicks(int count) const {
    for (int left = ticks.ToMs(count); left > 0 && !stop; left -= WriteSliceMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, WriteSliceMs)));
  }

  void Accept(SocketHandle listener) {
    const SocketHandle client = AcceptOne(listener);
    if (client == InvalidSocket) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (static_cast<int>(clients.size()) >= MaxClients || !SetNonBlocking(client)) {
      CloseSocket(client);
      Log("NMEA over TCP: a client refused, " + std::to_string(MaxClients) + " are connected");
      return;
    }
    const int size = ClientSendBufferBytes;
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
    const std::string name = "TCP client " + std::to_string(++served);
    clients.push_back(NmeaPortWriter::ForOpen(sockets, ToPort(client), name, ticks, log));
    clients.back()->Start();
  }

  // Clients whose writer has ended (a failed write: the client went or stopped reading).
  void DropEnded() {
    std::vector<std::unique_ptr<NmeaPortWriter>> ended;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto gone = std::stable_partition(clients.begin(), clients.end(), [](auto& c) { return !c->Ended(); });
      std::move(gone, clients.end(), std::back_inserter(ended));
      clients.erase(gone, clients.end());
    }
    for (auto& c : ended) Log(NmeaCountersLine(c->name(), c->Counters()) + "; dropped");
  }

  void Run() {
    SocketHandle listener = InvalidSocket;
    bool failed = false;
    while (!stop) {
      if (listener == InvalidSocket) {
        listener = ListenLoopback(port, MaxClients);
        if (listener == InvalidSocket) {
          if (!failed) Log("NMEA over TCP: port " + std::to_string(port) + " cannot be bound; trying again every 10 s");
          failed = true;
          WaitTicks(RetryTicks);
          continue;
        }
        boundPort = LocalPort(listener);
        Log("NMEA over TCP on 127.0.0.1:" + std::to_string(boundPort.load()));
        failed = false;
      }
      DropEnded();
      if (WaitReadable(listener, WriteSliceMs) == 1) Accept(listener);
    }
    if (listener != InvalidSocket) CloseSocket(listener);
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (auto& c : clients) c->RequestStop();
    }
  }
};

NmeaTcpFeed::NmeaTcpFeed(std::uint16_t port, const Ticks& ticks, NmeaLog log)
    : shared_(std::make_shared<Shared>(port, ticks, std::move(log))), sockets_(SocketStartup()) {
  std::shared_ptr<Shared> s = shared_;
  thread_ = WorkerThread::Start([s] {
    s->Run();
    return 0u;
  });
}

NmeaTcpFeed::~NmeaTcpFeed() {
  // Sockets a stuck thread still holds are left to the end of the process.
  if (Stop() && sockets_) SocketCleanup();
}

void NmeaTcpFeed::Offer(const char* pair, int length) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  for (auto& c : shared_->clients) c->Offer(pair, length);
}

bool NmeaTcpFeed::Stop() {
  shared_->stop = true;
  bool ended = thread_->WaitFor(NmeaStopWaitMs);
  std::vector<std::unique_ptr<NmeaPortWriter>> clients;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    clients.swap(shared_->clients);
  }
  for (auto& c : clients) c->RequestStop();
  for (auto& c : clients) ended = c->Stop(NmeaStopWaitMs) && ended;
  return ended;
}

std::uint16_t NmeaTcpFeed::BoundPort() const { return shared_->boundPort.load(); }

int NmeaTcpFeed::Clients() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return static_cast<int>(shared_->clients.size());
}

}  // namespace tavrel
