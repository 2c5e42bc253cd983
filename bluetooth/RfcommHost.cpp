#include "bluetooth/RfcommHost.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "base/Texts.h"

namespace tavrel {
namespace {

constexpr int LastWaitPeriod = 9;
constexpr int PeriodGrowth = 10;
constexpr int FirstSearchWait = 10;
constexpr int ListenBacklog = 10;
constexpr int WorkerStopMs = 1000;
constexpr int FirstRetryWait = 10;  // seconds after a failed cycle, +1 per failure in a row
constexpr int LastRetryWait = 60;
constexpr int RefusalMemory = 10;  // seconds a refused peer is refused again without a search

// Sized to the text, so that a car unit name of any length shows whole.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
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
      CarUnitText();
      HostText(Text(TextId::HostPreparing));
      // A failure is never final: a resume from hibernation or a radio switched off for a
      // moment takes the socket layer away, and it comes back.
      bool served = OpenListener() && WaitAndServe();
      if (!served) SocketFailed();
      ReleaseCycle();
      if (!served && !RestAfterFailure()) return;
      if (!Running()) return;
    }
  }

 private:
  bool Running() const { return flags_.hostRunning != 0; }
  void HostText(std::string_view text) { env_.status.SetText(StatusControl::HostLine, text); }
  void Diagnostic(const std::string& line) {
    if (env_.diagnostic) env_.diagnostic(line);
  }
  void SocketFailed() { HostText(Text(TextId::HostSocketUnavailable)); }
  void CarUnitText() {
    env_.status.SetText(StatusControl::CarUnitLine, Format(TextFormat(TextId::CarUnitFound), carUnit_.name.c_str()));
  }

  // Sits out a pause until the resume button, or a resume of Windows, clears it, or the car
  // unit shows up; false when the program closes. The car unit is back when the car is.
  bool LeavePause() {
    std::optional<bool> connected;  // as the car unit's record said at the last look
    while (flags_.waitPaused != 0) {
      if (!Running()) return false;
      if (flags_.powerResumed != 0 || CarUnitArrived(connected))
        flags_.waitPaused = 0;
      else
        env_.ticks.Sleep();
    }
    return true;
  }

  // A car unit that starts pages the PC: its record turns from not connected to connected.
  bool CarUnitArrived(std::optional<bool>& connected) {
    const std::optional<bool> now = transport_.CarUnitConnected(carUnit_);
    if (!now) return false;  // unknown: the last answer stands
    const bool arrived = connected == false && *now;
    connected = now;
    if (arrived) WriteLogLine(env_.log, "host: the car unit connected to this PC: the paused wait resumes");
    return arrived;
  }

  // A resume of Windows since the last look; the next listening cycle begins at once.
  bool TakeResume() {
    if (flags_.powerResumed.exchange(0) == 0) return false;
    WriteLogLine(env_.log, "host: Windows resumed: a fresh listening cycle");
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
        env_.status.SetText(StatusControl::CarUnitLine, Format(TextFormat(TextId::CarUnitSearching), searchTry, left));
        env_.ticks.Sleep();
        if (!Running()) break;
      }
    }
  }

  // False on a failed step; ReleaseCycle then undoes what was done.
  bool OpenListener() {
    TakeResume();  // this cycle is the fresh one
    if (!(started_ = transport_.Startup())) return false;
    if (!(socketOpen_ = transport_.OpenSocket())) return false;
    if (!transport_.CheckProtocol() || !transport_.Bind()) return false;
    HostAddress local;
    transport_.QueryLocalAddress(local);  // the first query only feeds the diagnostic line
    Diagnostic(Format("Local Bluetooth device is %04x%08x \nServer channel = %d\n", High16(local.address),
                      Low32(local.address), local.channel));
    if (!transport_.QueryLocalAddress(local) || !transport_.Listen(ListenBacklog)) return false;
    if (!(registered_ = transport_.RegisterService())) return false;
    failuresInARow_ = 0;
    return true;
  }

  // The end of every listening cycle: only what this cycle opened is released.
  void ReleaseCycle() {
    if (registered_) transport_.DeleteService();
    if (socketOpen_) transport_.CloseListener();
    if (started_) transport_.Cleanup();
    registered_ = socketOpen_ = started_ = false;
  }

  // The wait before preparing again: 10 seconds, a second longer for each failure in a row,
  // at most a minute. The host line keeps the failure text. False when the program closes.
  bool RestAfterFailure() {
    int seconds = std::min(FirstRetryWait + failuresInARow_, LastRetryWait);
    failuresInARow_ = std::min(failuresInARow_ + 1, LastRetryWait);
    for (int tick = 0; tick < seconds; ++tick) {
      if (!Running()) return false;
      if (flags_.powerResumed != 0) break;
      transport_.Rest(env_.ticks);
    }
    return Running();
  }

  // The connection wait with its periods, and the link once the car unit is accepted. False
  // after a failed select or accept. The countdown counts seconds that passed: a refused peer
  // costs it no time, so a stream of them neither ends the wait early nor brings restarts.
  bool WaitAndServe() {
    HostText(Text(TextId::HostWaitingForCarUnit));
    int period = 1;
    int periodLength = 0;
    int remaining = 0;
    bool gaveUp = false;
    while (Running() && !gaveUp) {
      if (TakeResume()) return true;
      const std::int64_t secondStart = transport_.NowMs();
      int waited = transport_.WaitReadable(env_.ticks.ToMs(1));
      if (waited < 0) return SelectFailed();
      --remaining;
      HostText(Format(TextFormat(TextId::HostWaitPeriod), period, remaining));
      if (remaining <= 0) {
        ++period;
        if (period > LastWaitPeriod) {
          HostText(Text(TextId::HostWaitAbandoned));
          flags_.waitPaused = 1;
          env_.status.ShowResumeButton();
          gaveUp = true;
        } else {
          periodLength += PeriodGrowth;
          remaining = periodLength;
          HostText(Text(TextId::HostStandingBy));
          env_.handsFree.Restart();
        }
      }
      // After a refusal the rest of this second is waited out, taking whoever comes next.
      while (waited != 0) {
        switch (AcceptPeer()) {
          case PeerOutcome::Failed: return false;
          case PeerOutcome::Served: return true;
          case PeerOutcome::Refused: break;
        }
        if (gaveUp || !Running()) break;
        const std::int64_t left = secondStart + env_.ticks.ToMs(1) - transport_.NowMs();
        if (left <= 0) break;
        waited = transport_.WaitReadable(static_cast<int>(left));
        if (waited < 0) return SelectFailed();
      }
    }
    return true;
  }

  bool SelectFailed() {
    // An accept now could block for good, deaf to hostRunning.
    Diagnostic(Format("Socket select, error %d\n", transport_.LastError()));
    return false;
  }

  enum class PeerOutcome { Failed, Refused, Served };

  // Accepts the pending connection and serves it when the peer is a car unit.
  PeerOutcome AcceptPeer() {
    HostAddress peer;
    SocketHandle connection = transport_.Accept(peer);
    if (connection == InvalidSocket) {
      const int error = transport_.LastError();
      Diagnostic(Format("Socket bind, error %d\n", error));
      // A neighbour's device that fails authentication must not take the listener down.
      if (!IsConnectionError(error)) return PeerOutcome::Failed;
      WriteLogLine(env_.log, "host: an incoming connection failed, error %d; still waiting", error);
      return PeerOutcome::Refused;
    }
    Diagnostic(Format("\nConnection came from %04x%08x to channel %d\n", High16(peer.address), Low32(peer.address),
                      peer.channel));
    // Only a car unit may type and touch on this PC: the one found, or another one Windows
    // knows (the first one listed may be a stale record or a neighbour's).
    if (!carUnit_.Accepts(peer.address)) {
      CarUnit known;
      if (RecentlyRefused(peer.address) || !LookUp(peer.address, known)) {
        transport_.CloseConnection(connection);
        HostText(Format(TextFormat(TextId::HostRefused), High16(peer.address), Low32(peer.address)));
        return PeerOutcome::Refused;
      }
      carUnit_ = known;
      CarUnitText();
    }
    Diagnostic("\nAfter Accept\n");
    HostText(Format(TextFormat(TextId::HostConnected), High16(peer.address), Low32(peer.address), peer.channel));
    WriteLogLine(env_.log, "link start: %04x:%08x channel %d", High16(peer.address), Low32(peer.address), peer.channel);
    Serve(connection);
    return PeerOutcome::Served;
  }

  // The device search for a peer; a refusal is remembered, so that the same peer trying again
  // within RefusalMemory seconds is refused without another search.
  bool LookUp(std::uint64_t address, CarUnit& known) {
    if (transport_.FindCarUnitAt(address, known)) return true;
    Refusal& oldest = *std::min_element(refusals_.begin(), refusals_.end(), [](const Refusal& a, const Refusal& b) {
      return a.used != b.used ? !a.used : a.atMs < b.atMs;
    });
    oldest = Refusal{address, transport_.NowMs(), true};
    return false;
  }

  bool RecentlyRefused(std::uint64_t address) {
    const std::int64_t now = transport_.NowMs();
    return std::any_of(refusals_.begin(), refusals_.end(), [&](const Refusal& r) {
      return r.used && r.address == address && now - r.atMs < env_.ticks.ToMs(RefusalMemory);
    });
  }

  // One link: stop the hands-free service, run the worker until the link is lost, the worker
  // ends by itself, or the program closes; then end the worker and close the connection.
  void Serve(SocketHandle connection) {
    bool awake = env_.awake && env_.awake->Hold();
    // A refusal is said once until a hold succeeds again: it is the same each link.
    if (env_.awake && (awake || !awakeRefused_))
      WriteLogLine(env_.log, "%s", awake ? env_.awake->HeldText().c_str() : env_.awake->RefusedText());
    if (env_.awake) awakeRefused_ = !awake;
    env_.handsFree.Stop();
    flags_.linkActive = 1;
    std::unique_ptr<WorkerThread> worker = env_.startWorker ? env_.startWorker(connection) : nullptr;
    // Waiting on the worker itself keeps the host from sitting in a link that has no worker.
    while (worker && Running() && flags_.linkLost == 0) {
      if (worker->WaitFor(env_.ticks.ToMs(1))) break;
    }
    // A worker that raised linkLost, or saw the program close, usually ends before the host
    // looks again: those reasons come before its own end.
    const char* reason = !worker                ? "no worker thread"
                         : flags_.linkLost != 0 ? "link lost"
                         : !Running()           ? "stop"
                                                : "the worker ended";
    flags_.linkLost = 0;
    flags_.linkActive = 0;
    if (worker) {
      bool stopped = StopWorkerThread(*worker, env_.ticks.ScaleMs(WorkerStopMs));
      unsigned exitCode = 0;
      if (!stopped) {
        WriteLogLine(env_.log, "link end: %s, the worker ended by force", reason);
      } else if (worker->ExitCode(exitCode)) {
        WriteLogLine(env_.log, "link end: %s, worker exit code %u", reason, exitCode);
      } else {
        WriteLogLine(env_.log, "link end: %s", reason);
      }
      worker.reset();
    } else {
      WriteLogLine(env_.log, "link end: %s", reason);
    }
    // A worker that raised linkLost while being stopped must not end the next link at once.
    flags_.linkLost = 0;
    transport_.CloseConnection(connection);
    if (awake) {
      env_.awake->Release();
      WriteLogLine(env_.log, "link: the PC may sleep again");
    }
    FlushLog(env_.log);  // a car PC often loses its power right after the link
  }

  HostEnvironment& env_;
  SharedFlags& flags_;
  HostTransport& transport_;
  CarUnit carUnit_;
  bool found_ = false;
  bool awakeRefused_ = false;
  // What the current listening cycle has opened.
  bool started_ = false;
  bool socketOpen_ = false;
  bool registered_ = false;
  int failuresInARow_ = 0;
  // The peers refused after a search, with when.
  struct Refusal {
    std::uint64_t address = 0;
    std::int64_t atMs = 0;
    bool used = false;
  };
  std::array<Refusal, 4> refusals_{};
};

}  // namespace

void RunRfcommHost(HostEnvironment& env) { Host(env).Run(); }

std::int64_t HostTransport::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PrintDiagnostic(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace tavrel
