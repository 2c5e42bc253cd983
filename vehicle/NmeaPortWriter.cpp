#include "vehicle/NmeaPortWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/WorkerThread.h"

namespace tavrel {

struct NmeaPortWriter::State {
  SerialPortDriver& driver;
  const std::string name;
  const Ticks ticks;
  const NmeaLog log;
  const bool reopen;

  std::atomic<SerialPortHandle> port{NoPort};
  std::atomic<bool> missing{false};  // said to be missing, not yet back: set before each line says so
  std::atomic<bool> ended{false};

  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::array<char, NmeaPairCapacity> pending{};  // the newest pair not yet begun
  int pendingLength = 0;
  NmeaPortCounters counters;

  State(SerialPortDriver& d, std::string n, const Ticks& t, NmeaLog l, bool r)
      : driver(d), name(std::move(n)), ticks(t), log(std::move(l)), reopen(r) {}

  void Log(const std::string& line) const {
    if (log) log(line);
  }
  bool Stopping() const {
    std::lock_guard<std::mutex> lock(mutex);
    return stop;
  }
  // Waits count ticks, or less when stopped; true when stopped.
  bool WaitTicks(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return wake.wait_for(lock, std::chrono::milliseconds(ticks.ToMs(count)), [this] { return stop; });
  }
  // Takes the newest pair into pair, waiting for one; 0 when stopped, -1 when the idle port's
  // device hung up meanwhile (asked once a tick; the port is then closed).
  int TakePair(std::array<char, NmeaPairCapacity>& pair) {
    std::unique_lock<std::mutex> lock(mutex);
    while (
        !wake.wait_for(lock, std::chrono::milliseconds(ticks.ToMs(1)), [this] { return stop || pendingLength > 0; })) {
      lock.unlock();
      const SerialPortHandle open = port.load();
      const bool gone = open != NoPort && driver.HungUp(open);
      lock.lock();
      if (gone) return -1;
    }
    if (stop) return 0;
    const int length = pendingLength;
    std::memcpy(pair.data(), pending.data(), static_cast<std::size_t>(length));
    pendingLength = 0;
    return length;
  }
  void Count(long long NmeaPortCounters::*counter) {
    std::lock_guard<std::mutex> lock(mutex);
    ++(counters.*counter);
  }

  // Opens the port if it is closed; false while it cannot be opened (the retry wait is done).
  bool EnsureOpen() {
    if (port.load() != NoPort) return true;
    const SerialPortHandle opened = driver.Open(name);
    if (opened == NoPort) {
      if (!missing.exchange(true)) Log("NMEA port " + name + " cannot be opened; trying again every 10 s");
      WaitTicks(RetryTicks);
      return false;
    }
    {
      // A pair that waited while the port was closed is old news.
      std::lock_guard<std::mutex> lock(mutex);
      pendingLength = 0;
    }
    port.store(opened);
    if (missing.exchange(false)) Log("NMEA port " + name + " opened");
    return true;
  }

  void ClosePort() {
    const SerialPortHandle open = port.exchange(NoPort);
    if (open != NoPort) driver.Close(open);
  }

  // The device went while the port was idle: closed at once, so that it holds no name.
  void HangUp() {
    // Missing before closed: whoever sees the port gone sees it missing too.
    if (reopen) missing = true;
    ClosePort();
    Log("NMEA " + name + ": the device hung up; closed" + (reopen ? ", trying again every 10 s" : ""));
  }

  // Writes the whole pair; false when a write failed (the port is then closed).
  bool WritePair(const char* bytes, int length) {
    const SerialPortHandle open = port.load();
    int done = 0;
    auto stalledAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(ticks.ToMs(StallTicks));
    while (done < length) {
      // A stop in the middle of a pair: the port is closed at once, the pair is not finished.
      if (Stopping()) return true;
      int n = open == NoPort ? -1 : driver.Write(open, bytes + done, length - done);
      // A serial port held by flow control is waited for; a client that reads nothing is not.
      if (n == 0 && !reopen && std::chrono::steady_clock::now() >= stalledAt) n = -1;
      if (n > 0) stalledAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(ticks.ToMs(StallTicks));
      if (n < 0) {
        Count(&NmeaPortCounters::errors);
        if (reopen) missing = true;  // "opened" is logged again once it comes back
        ClosePort();
        Log("NMEA " + name + ": a write failed; closed" + (reopen ? ", trying again every 10 s" : ""));
        return false;
      }
      done += std::min(n, length - done);
    }
    Count(&NmeaPortCounters::written);
    return true;
  }

  void Run() {
    std::array<char, NmeaPairCapacity> pair;
    while (!Stopping()) {
      if (reopen && !EnsureOpen()) continue;
      const int length = TakePair(pair);
      if (length == 0) break;
      if (length < 0) {
        HangUp();
        if (!reopen) break;
        WaitTicks(RetryTicks);
        continue;
      }
      if (!WritePair(pair.data(), length)) {
        if (!reopen) break;
        WaitTicks(RetryTicks);
      }
    }
    ClosePort();
  }
};

NmeaPortWriter::NmeaPortWriter(std::shared_ptr<State> state) : state_(std::move(state)) {}

void NmeaPortWriter::Start() {
  std::shared_ptr<State> s = state_;
  if (thread_) return;
  thread_ = WorkerThread::Start([s] {
    s->Run();
    s->ended = true;
    return 0u;
  });
}

std::unique_ptr<NmeaPortWriter> NmeaPortWriter::ForPort(SerialPortDriver& driver, std::string name, const Ticks& ticks,
                                                        NmeaLog log) {
  auto state = std::make_shared<State>(driver, std::move(name), ticks, std::move(log), true);
  return std::unique_ptr<NmeaPortWriter>(new NmeaPortWriter(std::move(state)));
}

std::unique_ptr<NmeaPortWriter> NmeaPortWriter::ForOpen(SerialPortDriver& driver, SerialPortHandle port,
                                                        std::string name, const Ticks& ticks, NmeaLog log) {
  auto state = std::make_shared<State>(driver, std::move(name), ticks, std::move(log), false);
  state->port = port;
  return std::unique_ptr<NmeaPortWriter>(new NmeaPortWriter(std::move(state)));
}

NmeaPortWriter::~NmeaPortWriter() { Stop(NmeaStopWaitMs); }

void NmeaPortWriter::Offer(const char* pair, int length) {
  if (length <= 0 || length > NmeaPairCapacity) return;
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.pendingLength > 0) ++s.counters.replaced;
    std::memcpy(s.pending.data(), pair, static_cast<std::size_t>(length));
    s.pendingLength = length;
  }
  s.wake.notify_one();
}

void NmeaPortWriter::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
}

bool NmeaPortWriter::Stop(int waitMs) {
  RequestStop();
  if (!thread_ || thread_->WaitFor(waitMs)) return true;
  // A driver that ignores the write time-outs (an outgoing Bluetooth port while it connects)
  // holds the thread in its write, and with it the port's exclusive handle, which would keep
  // the next writer out: the write is cancelled, so the thread closes the port and ends.
  thread_->CancelBlockingCall();
  return thread_->WaitFor(waitMs);
}

const std::string& NmeaPortWriter::name() const { return state_->name; }

SerialPortHandle NmeaPortWriter::port() const { return state_->port.load(); }

bool NmeaPortWriter::Missing() const { return state_->missing.load(); }

NmeaPortCounters NmeaPortWriter::Counters() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->counters;
}

bool NmeaPortWriter::Ended() const { return state_->ended.load(); }

std::string NmeaCountersLine(const std::string& name, const NmeaPortCounters& c) {
  return "NMEA " + name + ": " + std::to_string(c.written) + " written, " + std::to_string(c.replaced) + " replaced, " +
         std::to_string(c.errors) + " write errors";
}

}  // namespace tavrel
