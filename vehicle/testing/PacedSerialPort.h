#pragma once
// Serial ports with a pace of their own, for the writer tests: each write is one slice (a
// millisecond) in which a port takes at most its bytes per slice, 0 for a port that takes
// nothing, or is held at a gate; a port may fail after a number of bytes, or be missing until
// a test plugs it in. Everything a port received is kept per name, and every misuse (a write
// on a closed handle, two writes on one port at once) is counted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "vehicle/SerialPort.h"

namespace tavrel::testing {

class PacedSerialPort : public SerialPortDriver {
 public:
  struct Line {
    int bytesPerSlice = 1 << 20;  // 0: takes nothing
    long long failAfter = -1;     // bytes after which a write fails (once); -1: never
    bool missing = false;         // Open fails while set
    bool gated = false;           // writes wait until Release
    bool openGated = false;       // Open waits until Release
  };

  void Set(const std::string& name, Line line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_[name] = line;
  }
  void Plug(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_[name].missing = false;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    gate_.notify_all();
  }

  SerialPortHandle Open(std::string_view name) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (lines_[std::string(name)].openGated) gate_.wait(lock, [this] { return released_; });
    Port& p = ports_[std::string(name)];
    ++p.opens;
    if (lines_[std::string(name)].missing || p.open) return NoPort;
    p.open = true;
    handles_[nextHandle_] = std::string(name);
    return nextHandle_++;
  }

  int Write(SerialPortHandle handle, const char* bytes, int length) override {
    std::unique_lock<std::mutex> lock(mutex_);
    auto h = handles_.find(handle);
    if (h == handles_.end()) {
      ++misuses_;
      return -1;
    }
    Port& p = ports_[h->second];
    Line& line = lines_[h->second];
    if (p.writing++) ++misuses_;
    if (line.gated) gate_.wait(lock, [this] { return released_; });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // one slice
    lock.lock();
    int taken = std::min(length, line.bytesPerSlice);
    int result = taken;
    if (line.failAfter >= 0 && static_cast<long long>(p.received.size()) + taken >= line.failAfter) {
      taken = static_cast<int>(line.failAfter - static_cast<long long>(p.received.size()));
      line.failAfter = -1;
      result = -1;
    }
    p.received.append(bytes, static_cast<std::size_t>(taken));
    --p.writing;
    return result;
  }

  void Close(SerialPortHandle handle) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto h = handles_.find(handle);
    if (h == handles_.end() || ports_[h->second].writing) {
      ++misuses_;
      return;
    }
    ports_[h->second].open = false;
    ++ports_[h->second].closes;
    handles_.erase(h);
  }

  std::string Received(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto p = ports_.find(name);
    return p == ports_.end() ? std::string() : p->second.received;
  }
  int Opens(const std::string& name) const { return Field(name, &Port::opens); }
  int Closes(const std::string& name) const { return Field(name, &Port::closes); }
  bool IsOpen(const std::string& name) const { return Field(name, &Port::open); }
  bool Writing(const std::string& name) const { return Field(name, &Port::writing) > 0; }
  int Misuses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return misuses_;
  }

 private:
  struct Port {
    std::string received;
    int opens = 0;
    int closes = 0;
    int writing = 0;
    bool open = false;
  };
  template <class T>
  T Field(const std::string& name, T Port::*field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto p = ports_.find(name);
    return p == ports_.end() ? T{} : p->second.*field;
  }

  mutable std::mutex mutex_;
  std::condition_variable gate_;
  bool released_ = false;
  std::map<std::string, Line> lines_;
  std::map<std::string, Port> ports_;
  std::map<SerialPortHandle, std::string> handles_;
  SerialPortHandle nextHandle_ = 0x200;
  int misuses_ = 0;
};

}  // namespace tavrel::testing
