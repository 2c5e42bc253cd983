#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "link/ConnectionWorker.h"
#include "base/Socket.h"
#include "link/testing/RecordingCommandSink.h"
#include "base/testing/RecordingStatusPanel.h"

namespace tavrel::sim::testing {

// The real ConnectionWorker behind a loopback listener, run the way the host thread runs it:
// one worker per accepted connection, the link ended when the worker raises linkLost, the
// socket closed after the worker has ended. A short tick keeps every wait brief; it must
// stay above a tenth of the simulator's quiet window, or the worker's ten-tick receive wait
// runs out in the middle of a scenario and Step1Frame comes unasked.
class WorkerHost {
 public:
  explicit WorkerHost(int tickMs = 50) {
    ticks.ms = tickMs;
    listener_ = ListenLoopback(0);
    port = LocalPort(listener_);
    flags.hostRunning = 1;
    thread_ = std::thread([this] { Loop(); });
  }
  ~WorkerHost() { Stop(); }

  void Stop() {
    stopping_ = true;
    flags.hostRunning = 0;
    flags.linkActive = 0;
    if (thread_.joinable()) thread_.join();
    if (listener_ != InvalidSocket) CloseSocket(listener_);
    listener_ = InvalidSocket;
  }

  bool Listening() const { return listener_ != InvalidSocket && port != 0; }
  int Connections() const { return connections_; }
  // Exit codes of the workers that have ended, in order.
  std::vector<unsigned> ExitCodes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return exitCodes_;
  }
  // Waits (bounded) until n connections have ended.
  bool WaitForConnections(int n, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (connections_ < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return connections_ >= n;
  }

  SharedFlags flags;
  tavrel::testing::RecordingStatusPanel status;
  Ticks ticks;
  tavrel::testing::RecordingCommandSink sink;
  FrameAssembler assembler;
  LinkContext context{flags, status, ticks, sink, assembler};
  std::uint16_t port = 0;

 private:
  void Loop() {
    while (!stopping_) {
      if (listener_ == InvalidSocket || WaitReadable(listener_, 20) != 1) continue;
      SocketHandle s = AcceptOne(listener_);
      if (s == InvalidSocket) continue;
      flags.linkLost = 0;
      flags.linkActive = 1;
      std::atomic<bool> done{false};
      unsigned code = 0;
      std::thread worker([&] {
        code = ConnectionWorker(s, context);
        done = true;
      });
      while (!done) {
        if (flags.linkLost || stopping_) flags.linkActive = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      worker.join();
      flags.linkActive = 0;
      CloseSocket(s);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        exitCodes_.push_back(code);
      }
      ++connections_;
    }
  }

  SocketHandle listener_ = InvalidSocket;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<unsigned> exitCodes_;
};

}  // namespace tavrel::sim::testing
