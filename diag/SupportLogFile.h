#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/WorkerThread.h"
#include "diag/LogClock.h"
#include "diag/LogFile.h"
#include "diag/LogQueue.h"
#include "diag/RotatingLogFile.h"
#include "diag/SupportLog.h"

namespace tavrel {

// The support log written to a file. Any thread adds lines to a fixed queue; one writer
// thread of the log drains it, stamps each line with the local time at which it was added,
// and appends it to the file, with a line for the lines that found the queue full and for the
// slots of writers that stopped before filling them. In the product it lives as long as the
// process: threads that end late may still add to it.
//
// A status line that changes only in its numbers (a countdown each second) is written when
// such a run starts and, with how long it ran, when it ends: when the line takes another form,
// or before any other line is written, so that the file stays in order.
class SupportLogFile final : public SupportLog {
 public:
  // A claimed slot left unfilled for longer than this is passed over.
  static constexpr std::int64_t StalledSlotMs = 1000;
  // How long Flush waits for the writer thread.
  static constexpr int FlushBoundMs = 2000;

  SupportLogFile(std::unique_ptr<LogClock> clock, std::unique_ptr<LogFile> file, const std::string& path,
                 std::uint64_t limitBytes = RotatingLogFile::DefaultLimitBytes);
  ~SupportLogFile() override;
  SupportLogFile(const SupportLogFile&) = delete;
  SupportLogFile& operator=(const SupportLogFile&) = delete;

  // Any thread: never blocks, never allocates.
  void Add(int channel, std::string_view text) override;
  // Any thread but the writer's: waits at most FlushBoundMs for the writer thread to write
  // what was added before and put it on the disk. Returns at once without a running writer.
  void Flush() override;

  // The writer thread, draining every pollMs until Stop. False when no thread could be made.
  bool Start(int pollMs = 200);
  // Asks the writer thread to write what is queued, put it on the disk and end, and waits at
  // most boundMs for it. True when it ended (or never ran).
  bool Stop(int boundMs);
  // Writes everything queued so far, then the count of lines dropped and of slots passed over
  // since the last time. The writer thread's work; tests call it directly instead of starting
  // the thread.
  void Drain();

 private:
  // A status line's run of texts that differ only in their numbers.
  struct Run {
    bool open = false;
    int changes = 0;
    std::int64_t startMs = 0, lastMs = 0;
    std::string form, lastText;
  };

  void Take(const LogEntry& entry);
  void EndRuns();
  void WriteLine(std::int64_t timeMs, std::string_view text);

  std::unique_ptr<LogClock> clock_;
  std::unique_ptr<LogFile> file_;
  LogQueue queue_;
  std::atomic<std::uint64_t> dropped_{0};

  // The writer side.
  RotatingLogFile out_;
  LogEntry entry_;
  std::string lastTexts_[ChannelCount];
  Run runs_[ChannelCount];
  std::uint64_t skipped_ = 0;
  std::int64_t stalledSinceMs_ = -1;
  std::size_t stalledPosition_ = 0;

  std::atomic<int> running_{0};
  std::mutex sleepMutex_;
  std::condition_variable wake_;
  std::condition_variable flushed_;
  std::uint64_t flushAsked_ = 0, flushDone_ = 0;  // under sleepMutex_
  std::unique_ptr<WorkerThread> thread_;
};

}  // namespace tavrel
