#pragma once
#include <memory>
#include <string>

#include "bluetooth/RfcommHost.h"
#include "base/testing/EventLog.h"

namespace tavrel::testing {

// What a fake connection worker does, counted in the host's one-tick waits on it.
struct WorkerScript {
  int raiseLinkLostAt = 0;     // sets linkLost at this wait (0: never)
  int endAt = 0;               // ends by itself at this wait (0: never)
  int clearHostRunningAt = 0;  // the program closes at this wait (0: never)
  bool ignoresStop = false;    // keeps running after linkActive is cleared
  bool failsToStart = false;   // no thread could be made
  unsigned exitCode = 0;       // what the worker returns when it ends
};

// A connection worker without a thread: the host's waits on it drive the script, so the
// tests run without real time passing.
class FakeWorker : public WorkerThread {
 public:
  FakeWorker(const WorkerScript& script, SharedFlags& flags, EventLog& log)
      : script_(script), flags_(flags), log_(log) {}
  ~FakeWorker() override { log_.Add("WorkerClosed"); }
  bool WaitFor(int) override {
    if (ended_) return true;
    if (!script_.ignoresStop && flags_.linkActive == 0) return ended_ = true;
    ++waits_;
    if (waits_ == script_.raiseLinkLostAt) flags_.linkLost = 1;
    if (waits_ == script_.clearHostRunningAt) flags_.hostRunning = 0;
    if (waits_ == script_.endAt) {
      log_.Add("WorkerEnded");
      return ended_ = true;
    }
    return false;
  }
  void Terminate() override { log_.Add("Terminate"); }
  bool ExitCode(unsigned& code) override {
    if (ended_) code = script_.exitCode;
    return ended_;
  }

 private:
  WorkerScript script_;
  SharedFlags& flags_;
  EventLog& log_;
  int waits_ = 0;
  bool ended_ = false;
};

inline WorkerStarter FakeWorkerStarter(const WorkerScript& script, SharedFlags& flags, EventLog& log) {
  return [&script, &flags, &log](SocketHandle connection) -> std::unique_ptr<WorkerThread> {
    log.Add("Worker " + std::to_string(static_cast<long long>(connection)) +
            " linkActive=" + std::to_string(flags.linkActive.load()));
    if (script.failsToStart) return nullptr;
    return std::make_unique<FakeWorker>(script, flags, log);
  };
}

// The hands-free operations, logged in order with the transport's calls.
class FakeHandsFree : public HandsFreeControl {
 public:
  explicit FakeHandsFree(EventLog& log) : log_(log) {}
  void Restart() override { log_.Add("Restart"); }
  void Stop() override { log_.Add("StopHeadset"); }

 private:
  EventLog& log_;
};

// The execution state of a link, logged in order with the rest.
class FakeKeepAwake : public KeepAwake {
 public:
  explicit FakeKeepAwake(EventLog& log) : log_(log) {}
  bool granted = true;
  bool Hold() override {
    log_.Add("HoldAwake");
    return granted;
  }
  void Release() override { log_.Add("ReleaseAwake"); }

 private:
  EventLog& log_;
};

}  // namespace tavrel::testing
