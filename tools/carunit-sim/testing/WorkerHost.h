#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Socket.h"
#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/WaitUntil.h"
#include "link/ConnectionWorker.h"
#include "link/testing/RecordingCommandSink.h"

namespace tavrel::sim::testing {

// The real ConnectionWorker behind a loopback listener, run the way the host thread runs it:
// one worker per accepted connection, the link ended when the worker raises linkLost, the
// socket closed after the worker has ended. A short tick keeps every wait brief; it must
// stay above a tenth of the simulator's quiet window, or the worker's ten-tick receive wait
// runs out in the middle of a scenario and Step1Frame comes unasked.
//
// The worker's status texts and commands go to the host's recording fakes, or to the panel
// and sink given; `note`, when given, hears of each connection and each worker's end.
class WorkerHost {
 public:
  using Note = std::function<void(const std::string& line)>;

  explicit WorkerHost(int tickMs = 50, StatusPanel* panel = nullptr, CommandSink* commands = nullptr, Note note = {})
      : context{flags, panel ? *panel : status, ticks, commands ? *commands : sink, assembler}, note_(std::move(note)) {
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
  // Exit codes of the workers that have ended, in order.
  std::vector<unsigned> ExitCodes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return exitCodes_;
  }
  // Waits (bounded) until n connections have ended.
  bool WaitForConnections(int n, int timeoutMs = tavrel::testing::WaitBoundMs) {
    return tavrel::testing::WaitUntil([&] { return connections_ >= n; }, timeoutMs);
  }

  SharedFlags flags;
  tavrel::testing::RecordingStatusPanel status;
  Ticks ticks;
  tavrel::testing::RecordingCommandSink sink;
  FrameAssembler assembler;
  LinkContext context;
  std::uint16_t port = 0;

 private:
  void Loop() {
    while (!stopping_) {
      if (listener_ == InvalidSocket || WaitReadable(listener_, 20) != 1) continue;
      SocketHandle s = AcceptOne(listener_);
      if (s == InvalidSocket) continue;
      if (note_) note_("host connection " + std::to_string(connections_ + 1));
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
      if (note_) note_("host worker ended with " + std::to_string(code) + ", connection closed");
      {
        std::lock_guard<std::mutex> lock(mutex_);
        exitCodes_.push_back(code);
      }
      ++connections_;
    }
  }

  Note note_;
  SocketHandle listener_ = InvalidSocket;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<unsigned> exitCodes_;
};

}  // namespace tavrel::sim::testing
