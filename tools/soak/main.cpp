// Connect/drop soak of the host thread and the connection worker, natively over loopback TCP
// with a 5 ms tick. Each cycle the car unit's side connects, runs the handshake, sends a burst
// of commands into the program's real handlers, and drops the link: in turn a clean close, an
// abrupt reset and silence. Every cycle must reach the completed link text, and afterwards the
// process's open file descriptors, threads and resident memory must be back where they were.
//
//   tavrel-soak [cycles]        (default 100; the long run is 1000)
//
// Prints the figures and exits 0 when all holds, 1 otherwise.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Texts.h"
#include "base/testing/WaitUntil.h"
#include "bluetooth/ConnectionWorkerStarter.h"
#include "bluetooth/LoopbackTransport.h"
#include "bluetooth/RfcommHost.h"
#include "link/LinkFrames.h"
#include "link/testing/LinkPeer.h"
#include "receive/testing/CommandSamples.h"
#include "receive/testing/ReceivePathRig.h"

// The soak measures resident memory. AddressSanitizer's quarantine (the process-wide one and
// each thread's own) holds freed blocks back on purpose, and with a new worker thread per link
// that reads as growth; without it every other check stays.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"; }

namespace tavrel {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;

constexpr int BoundMs = 10000;  // for any one wait of the car unit's side
constexpr long RssMarginKb = 1024;

// --- What is measured ---------------------------------------------------------------------

struct Usage {
  int fds = 0;
  int threads = 0;
  long rssKb = 0;
};

int CountEntries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

Usage Measure() {
  Usage u;
  u.fds = CountEntries("/proc/self/fd") - 1;  // less the one opendir holds while counting
  u.threads = CountEntries("/proc/self/task");
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) u.rssKb = std::atol(line.c_str() + 6);
  return u;
}

// --- The program's side: real handlers over counting seams that keep nothing ---------------

class CountingStatus : public StatusPanel {
 public:
  void SetText(StatusControl control, std::string_view text) override {
    if (control == StatusControl::LinkLine && text == Text(TextId::LinkComplete)) ++linksCompleted;
    if (control == StatusControl::HostLine && text == Text(TextId::HostWaitingForCarUnit)) ++listenersOpened;
    if (control == StatusControl::DetailText) ++detailTexts;
  }
  void ShowResumeButton() override {}
  bool IsWindowVisible() override { return true; }

  std::atomic<int> linksCompleted{0}, listenersOpened{0}, detailTexts{0};
};

class NoHandsFree : public HandsFreeControl {
 public:
  void Restart() override {}
  void Stop() override {}
};

// The receive path over the rig's seams, counting only: the soak measures memory.
struct Program {
  Program() { rig.Start(); }
  CountingStatus status;
  ReceivePathRig rig{Keep::CountsOnly, &status};
};

// --- The car unit's side ----------------------------------------------------------------------

bool Same(const Bytes& bytes, const std::uint8_t* frame, std::size_t size) {
  return bytes.size() == size && std::memcmp(bytes.data(), frame, size) == 0;
}

// The burst: touches, vehicle data, a button, media, and keep-alives, whose replies tell that
// all of it has been handled.
Bytes Burst(int cycle) {
  Bytes burst;
  auto add = [&burst](const Bytes& frame) { burst.insert(burst.end(), frame.begin(), frame.end()); };
  const std::uint8_t c = static_cast<std::uint8_t>(cycle);
  for (int i = 0; i < 12; ++i)
    add(WireFrame({0x43, 0, 0, 0x40, 1, 0, c, static_cast<std::uint8_t>(i * 9), 0x20, static_cast<std::uint8_t>(i)}));
  add(WireFrame({0x43, 0, 0, 0x40, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));  // released
  add(WireFrame(VehicleBytes(VehicleBody::Satellite(128448, 0))));   // 35.68 degrees north
  add(WireFrame({0x61, 0x00}));
  add(WireFrame({0x41, 0x00, 0x01}));  // home pressed
  add(WireFrame({0x51, 0x00, 0x03}));  // next track
  add(WireFrame({0x41, 0x00, 0x01, 0x00}));
  add(WireFrame({0x61, 0x01}));
  add(WireFrame({0x61, 0x02}));
  return burst;
}
constexpr int KeepAlivesPerBurst = 3;

enum class Drop { Close, Reset, Silence };
const char* DropName(Drop d) { return d == Drop::Close ? "close" : d == Drop::Reset ? "reset" : "silence"; }

// One cycle from the car unit's side; an empty text when all went as it must.
std::string Cycle(int cycle, LoopbackTransport& transport, CountingStatus& status) {
  if (!WaitUntil([&] { return status.listenersOpened.load() > cycle; })) return "the host did not listen again";
  const SocketHandle s = ConnectTcp("127.0.0.1", transport.ListeningPort());
  if (s == InvalidSocket) return "could not connect";
  auto fail = [s](const std::string& why) {
    CloseSocket(s);
    return why;
  };
  if (!Same(ReadExactly(s, sizeof Step1Frame), Step1Frame, sizeof Step1Frame)) return fail("no step 1 frame");
  if (!SendAll(s, PlainFrame({0x01, 0x00}))) return fail("step 1 reply not sent");
  if (!Same(ReadExactly(s, sizeof Step21Frame), Step21Frame, sizeof Step21Frame)) return fail("no step 21 frame");
  if (!SendAll(s, PlainFrame({0x61, 0x00}))) return fail("step 21 reply not sent");
  if (!Same(ReadExactly(s, sizeof Step22Frame), Step22Frame, sizeof Step22Frame)) return fail("no step 22 frame");
  if (!SendAll(s, PlainFrame({0x07, 0x00}))) return fail("step 22 reply not sent");
  if (ReadExactly(s, sizeof KeepAliveReplyFrame + sizeof Step3Frame).size() !=
      sizeof KeepAliveReplyFrame + sizeof Step3Frame)
    return fail("no step 3 frames");
  if (!WaitUntil([&] { return status.linksCompleted.load() > cycle; })) return fail("the link never completed");

  if (!SendAll(s, Burst(cycle))) return fail("burst not sent");
  const Bytes replies = ReadExactly(s, KeepAlivesPerBurst * sizeof KeepAliveReplyFrame);
  for (int i = 0; i < KeepAlivesPerBurst; ++i) {
    const Bytes one(replies.begin() + std::min(replies.size(), i * sizeof KeepAliveReplyFrame),
                    replies.begin() + std::min(replies.size(), (i + 1) * sizeof KeepAliveReplyFrame));
    if (!Same(one, KeepAliveReplyFrame, sizeof KeepAliveReplyFrame)) return fail("keep-alive not answered");
  }

  switch (static_cast<Drop>(cycle % 3)) {
    case Drop::Close: CloseSocket(s); break;
    case Drop::Reset: ResetSocket(s); break;
    case Drop::Silence: {
      // The worker gives up on the silent loop, tries step 1 once more, raises linkLost, and
      // the host closes the connection: the car unit sees step 1 and then the end.
      const Bytes step1 = ReadExactly(s, sizeof Step1Frame);
      const Bytes after = ReadExactly(s, 1);
      if (!Same(step1, Step1Frame, sizeof Step1Frame) || !after.empty())
        return fail("silence not answered by step 1 and a close");
      CloseSocket(s);
      break;
    }
  }
  return {};
}

bool SameCounts(const Usage& a, const Usage& b) { return a.fds == b.fds && a.threads == b.threads; }

void Print(const char* when, const Usage& u) {
  std::printf("  %-32s fds %3d  threads %2d  VmRSS %7ld kB\n", when, u.fds, u.threads, u.rssKb);
}

int Run(int cycles) {
#if defined(__SANITIZE_THREAD__)
  const bool checkMemory = false;  // ThreadSanitizer's shadow memory grows on its own
#else
  const bool checkMemory = true;
#endif
  if (!SocketStartup()) return 1;
  // A sanitizer's runtime may start a helper thread of its own along with the program's first
  // thread: one thread started and ended before the first measure puts it in both counts.
  std::thread([] {}).join();
  const Usage atStart = Measure();

  Program program;
  SharedFlags flags;
  flags.hostRunning = 1;
  const Ticks ticks{5};
  LoopbackTransport transport(0);
  NoHandsFree handsFree;
  LinkContext link = program.rig.Link(flags, ticks);
  HostEnvironment env{flags, program.status, ticks, transport, handsFree, ConnectionWorkerStarter(link), {}};
  std::unique_ptr<WorkerThread> host = WorkerThread::Start([&env] {
    RunRfcommHost(env);
    return 0u;
  });

  // The host waiting for the car unit, after a few cycles have set everything up once.
  const int warmUp = std::min(10, cycles / 10);
  Usage warm{}, last{};
  std::string failure;
  int completed = 0;
  const auto started = Clock::now();
  for (int cycle = 0; cycle < cycles && failure.empty(); ++cycle) {
    if (cycle == warmUp) {
      WaitUntil([&] { return program.status.listenersOpened.load() > cycle; });
      warm = Measure();
    }
    failure = Cycle(cycle, transport, program.status);
    if (!failure.empty())
      failure = "cycle " + std::to_string(cycle) + " (" + DropName(Drop(cycle % 3)) + "): " + failure;
    else
      ++completed;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (failure.empty()) {
    // Back in the wait for the next connection, with the worker of the last link gone.
    WaitUntil([&] { return program.status.listenersOpened.load() > cycles; });
    WaitUntil([&] { return SameCounts(Measure(), warm); }, 2000);
    last = Measure();
  }

  flags.hostRunning = 0;
  const bool hostEnded = host->WaitFor(BoundMs);
  host.reset();
  Usage atEnd{};
  WaitUntil([&] { return SameCounts(atEnd = Measure(), atStart); }, 2000);
  SocketCleanup();

  std::printf("soak: %d of %d cycles completed in %.1f s (each: connect, handshake, %d-frame burst, then %s)\n",
              completed, cycles, seconds, 20, "close / reset / silence in turn");
  std::printf("  links completed %d, touch frames %d, key events %d, NMEA writes %d, detail texts %d\n",
              program.status.linksCompleted.load(), program.rig.touchOutput.count.load(),
              program.rig.keyOutput.count.load(), program.rig.ports.Writes(), program.status.detailTexts.load());
  Print("before the host started", atStart);
  if (failure.empty()) {
    Print(("waiting, after cycle " + std::to_string(warmUp)).c_str(), warm);
    Print(("waiting, after cycle " + std::to_string(cycles)).c_str(), last);
  }
  Print("after the host ended", atEnd);

  bool ok = failure.empty();
  if (!ok) std::printf("FAILED: %s\n", failure.c_str());
  if (ok && program.status.linksCompleted.load() != cycles) {
    std::printf("FAILED: %d completed links for %d cycles\n", program.status.linksCompleted.load(), cycles);
    ok = false;
  }
  if (!hostEnded) {
    std::printf("FAILED: the host thread did not end\n");
    ok = false;
  }
  if (failure.empty() && !SameCounts(last, warm)) {
    std::printf("FAILED: descriptors or threads grew over the cycles\n");
    ok = false;
  }
  if (failure.empty() && checkMemory && last.rssKb > warm.rssKb + RssMarginKb) {
    std::printf("FAILED: resident memory grew by %ld kB (margin %ld kB)\n", last.rssKb - warm.rssKb, RssMarginKb);
    ok = false;
  }
  if (!SameCounts(atEnd, atStart)) {
    std::printf("FAILED: descriptors or threads left behind after the host ended\n");
    ok = false;
  }
  if (!checkMemory) std::printf("  (resident memory not compared under ThreadSanitizer)\n");
  std::printf(ok ? "soak passed\n" : "soak FAILED\n");
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace tavrel

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 100;
  if (cycles < 1) {
    std::fprintf(stderr, "usage: tavrel-soak [cycles]\n");
    return 2;
  }
  return tavrel::Run(cycles);
}
