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
// and appends it to the file, with a line for the lines that found the queue full. In the
// product it lives as long as the process: threads that end late may still add to it.
class SupportLogFile final : public SupportLog {
 public:
  SupportLogFile(std::unique_ptr<LogClock> clock, std::unique_ptr<LogFile> file, const std::string& path,
                 std::uint64_t limitBytes = RotatingLogFile::DefaultLimitBytes);
  ~SupportLogFile() override;
  SupportLogFile(const SupportLogFile&) = delete;
  SupportLogFile& operator=(const SupportLogFile&) = delete;

  // Any thread: never blocks, never allocates.
  void Add(int channel, std::string_view text) override;

  // The writer thread, draining every pollMs until Stop. False when no thread could be made.
  bool Start(int pollMs = 200);
  // Asks the writer thread to write what is queued and end, and waits at most boundMs for it.
  // True when it ended (or never ran).
  bool Stop(int boundMs);
  // Writes everything queued so far, then the count of lines dropped since the last time.
  // The writer thread's work; tests call it directly instead of starting the thread.
  void Drain();

 private:
  void WriteLine(std::int64_t timeMs, std::string_view text);

  std::unique_ptr<LogClock> clock_;
  std::unique_ptr<LogFile> file_;
  LogQueue queue_;
  std::atomic<std::uint64_t> dropped_{0};

  // The writer side.
  RotatingLogFile out_;
  LogEntry entry_;
  std::string lastTexts_[ChannelCount];
  std::atomic<int> running_{0};
  std::mutex sleepMutex_;
  std::condition_variable wake_;
  std::unique_ptr<WorkerThread> thread_;
};

}  // namespace tavrel
