#include "bluetooth/RfcommHost.h"

#include <cstdarg>
#include <cstdio>

namespace tavrel {
namespace {

constexpr int LastWaitPeriod = 9;
constexpr int PeriodGrowth = 10;
constexpr int FirstSearchWait = 10;
constexpr int ListenBacklog = 10;
constexpr int WorkerStopMs = 1000;

std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

unsigned High16(std::uint64_t address) { return static_cast<unsigned>((address >> 32) & 0xFFFF); }
unsigned Low32(std::uint64_t address) { return static_cast<unsigned>(address & 0xFFFFFFFF); }

class Host {
 public:
  explicit Host(HostEnvironment& env) : env_(env), flags_(env.flags), transport_(env.transport) {}

  void Run() {
    flags_.waitPaused = 0;
    flags_.linkLost = 0;
    if (!Running()) return;
    for (;;) {
      if (!LeavePause()) return;
      if (!found_ && !Search()) return;
      env_.status.SetText(StatusControl::CarUnitLine, Format("車載器:\t\t[%s]", carUnit_.name.c_str()));
      HostText("rfcomm ホスト:\tホストの準備中...");
      if (!OpenListener()) return;
      if (!WaitAndServe()) return;  // a socket failure ends the thread
      transport_.DeleteService();
      transport_.CloseListener();
      transport_.Cleanup();
      if (!Running()) return;
    }
  }

 private:
  bool Running() const { return flags_.hostRunning != 0; }
  void HostText(const std::string& text) { env_.status.SetText(StatusControl::HostLine, text); }
  void Diagnostic(const std::string& line) {
    if (env_.diagnostic) env_.diagnostic(line);
  }
  void SocketFailed() { HostText("rfcomm ホスト:\tBluetooth socketを利用できません"); }

  // Sits out a pause until the resume button clears waitPaused; false when the program closes.
  bool LeavePause() {
    while (flags_.waitPaused != 0) {
      if (!Running()) return false;
      env_.ticks.Sleep();
    }
    return true;
  }

  // Until the first success in the thread's life; the countdown grows by a second each try.
  bool Search() {
    for (int searchTry = 1, searchWait = FirstSearchWait;; ++searchTry, ++searchWait) {
      if (!Running()) return false;
      if (transport_.FindCarUnit(carUnit_)) {
        found_ = true;
        return true;
      }
      for (int left = searchWait; left >= 1; --left) {
        env_.status.SetText(StatusControl::CarUnitLine,
                            Format("車載器:\t\t検索中...%d回目 (あと %d 秒待機)", searchTry, left));
        env_.ticks.Sleep();
        if (!Running()) break;
      }
    }
  }

  bool OpenListener() {
    if (!transport_.Startup() || !transport_.OpenSocket()) {
      SocketFailed();
      return false;
    }
    HostAddress local;
    bool ok = transport_.CheckProtocol() && transport_.Bind();
    if (ok) {
      transport_.QueryLocalAddress(local);  // the first query only feeds the diagnostic line
      Diagnostic(Format("Local Bluetooth device is %04x%08x \nServer channel = %d\n", High16(local.address),
                        Low32(local.address), local.channel));
      ok = transport_.QueryLocalAddress(local) && transport_.Listen(ListenBacklog) && transport_.RegisterService();
    }
    if (!ok) {
      SocketFailed();
      transport_.CloseListener();
      return false;
    }
    return true;
  }

  // The connection wait with its periods, and the link once the car unit is accepted. False
  // after a failed accept, which ends the thread.
  bool WaitAndServe() {
    HostText("rfcomm ホスト:\t車載器からの接続待ち...");
    int period = 1;
    int periodLength = 0;
    int remaining = 0;
    bool gaveUp = false;
    while (Running() && !gaveUp) {
      bool ready = transport_.WaitReadable(env_.ticks.ToMs(1)) != 0;
      --remaining;
      HostText(Format("rfcomm ホスト:\t接続待ち...%d回目(あと %d 秒待機)", period, remaining));
      if (remaining <= 0) {
        ++period;
        if (period > LastWaitPeriod) {
          HostText("rfcomm ホスト:\tなし(接続を中断しました)");
          flags_.waitPaused = 1;
          env_.status.ShowResumeButton();
          gaveUp = true;
        } else {
          periodLength += PeriodGrowth;
          remaining = periodLength;
          HostText("rfcomm ホスト:\t待機中");
          env_.handsFree.Restart();
        }
      }
      if (!ready) continue;

      HostAddress peer;
      SocketHandle connection = transport_.Accept(peer);
      if (connection == InvalidSocket) {
        Diagnostic(Format("Socket bind, error %d\n", transport_.LastError()));
        SocketFailed();
        transport_.CloseListener();
        return false;
      }
      Diagnostic(Format("\nConnection came from %04x%08x to channel %d\n", High16(peer.address),
                        Low32(peer.address), peer.channel));
      // Only the car unit found by the search may type and touch on this PC.
      if (!carUnit_.Accepts(peer.address)) {
        transport_.CloseConnection(connection);
        HostText(Format("rfcomm ホスト:\t[%04x:%08x]からの接続を拒否しました", High16(peer.address),
                        Low32(peer.address)));
        continue;
      }
      Diagnostic("\nAfter Accept\n");
      HostText(Format("rfcomm ホスト:\t[%04x:%08x:ch.%d]から接続されました", High16(peer.address),
                      Low32(peer.address), peer.channel));
      Serve(connection);
      break;
    }
    return true;
  }

  // One link: stop the hands-free service, run the worker until the link is lost, the worker
  // ends by itself, or the program closes; then end the worker and close the connection.
  void Serve(SocketHandle connection) {
    env_.handsFree.Stop();
    flags_.linkActive = 1;
    std::unique_ptr<WorkerThread> worker = env_.startWorker ? env_.startWorker(connection) : nullptr;
    // Waiting on the worker itself keeps the host from sitting in a link that has no worker.
    while (worker && Running() && flags_.linkLost == 0) {
      if (worker->WaitFor(env_.ticks.ToMs(1))) break;
    }
    flags_.linkLost = 0;
    flags_.linkActive = 0;
    if (worker) {
      StopWorkerThread(*worker, env_.ticks.ScaleMs(WorkerStopMs));
      worker.reset();
    }
    // A worker that raised linkLost while being stopped must not end the next link at once.
    flags_.linkLost = 0;
    transport_.CloseConnection(connection);
  }

  HostEnvironment& env_;
  SharedFlags& flags_;
  HostTransport& transport_;
  CarUnit carUnit_;
  bool found_ = false;
};

}  // namespace

void RunRfcommHost(HostEnvironment& env) { Host(env).Run(); }

void PrintDiagnostic(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace tavrel
