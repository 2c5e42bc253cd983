#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/testing/EventLog.h"
#include "vehicle/NmeaWriter.h"

namespace tavrel::testing {

// Serial ports in memory. Records every open, write and close in order, from any thread, and
// counts every write or close that uses a handle which is not open at that moment. With
// CountOnly a write is only counted (nothing kept, nothing allocated); with LogTo each write
// is also a line "write <port> <bytes>" in a log shared with other fakes.
class RecordingSerialPort : public SerialPortDriver {
 public:
  struct Event {
    enum Kind { Open, Write, Close } kind;
    SerialPortHandle port;
    std::string text;  // the name for Open, the bytes for Write
  };

  // Names that fail to open.
  void FailToOpen(std::string name) {
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.insert(std::move(name));
  }
  // Runs inside Write before it is recorded, without the fake's lock held, so that a test can
  // hold a writer there (or end it there by force).
  void SetWriteHook(std::function<void()> hook) { writeHook_ = std::move(hook); }
  void CountOnly() { keep_ = false; }
  void LogTo(EventLog* log) { log_ = log; }

  SerialPortHandle Open(std::string_view name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const SerialPortHandle port = failing_.count(std::string(name)) ? NoPort : nextHandle_++;
    if (port != NoPort) open_.insert(port);
    events_.push_back({Event::Open, port, std::string(name)});
    return port;
  }
  int Write(SerialPortHandle port, const char* bytes, int length) override {
    if (writeHook_) writeHook_();
    if (log_) log_->Add("write " + std::to_string(port) + " " + std::string(bytes, static_cast<std::size_t>(length)));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_.count(port)) ++misuses_;
    ++writes_;
    if (keep_) events_.push_back({Event::Write, port, std::string(bytes, static_cast<std::size_t>(length))});
    return length;
  }
  void Close(SerialPortHandle port) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_.erase(port)) ++misuses_;
    events_.push_back({Event::Close, port, {}});
  }

  std::vector<Event> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<std::string> WritesTo(SerialPortHandle port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> writes;
    for (const Event& e : events_)
      if (e.kind == Event::Write && e.port == port) writes.push_back(e.text);
    return writes;
  }
  int CountOf(Event::Kind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const Event& e : events_) n += e.kind == kind;
    return n;
  }
  bool IsOpen(SerialPortHandle port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.count(port) != 0;
  }
  // Every write so far, kept or not.
  int Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }
  void ClearEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  // Writes or closes on a handle that was not open.
  int Misuses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return misuses_;
  }

 private:
  mutable std::mutex mutex_;
  std::function<void()> writeHook_;
  std::set<std::string> failing_;
  std::set<SerialPortHandle> open_;
  std::vector<Event> events_;
  SerialPortHandle nextHandle_ = 0x100;
  int misuses_ = 0;
  int writes_ = 0;
  bool keep_ = true;
  EventLog* log_ = nullptr;
};

// A clock that always tells the same time and counts how often it was read.
class FixedUtcClock : public UtcClock {
 public:
  explicit FixedUtcClock(UtcTime time = {2024, 3, 5, 1, 2, 3}) : time_(time) {}
  UtcTime Now() override {
    ++reads_;
    return time_;
  }
  void Set(UtcTime time) { time_ = time; }
  int Reads() const { return reads_.load(); }

 private:
  UtcTime time_;
  std::atomic<int> reads_{0};
};

}  // namespace tavrel::testing
