#include "diag/SupportLogFile.h"

#include <chrono>
#include <cstdio>

#include "diag/LogLine.h"

namespace tavrel {

SupportLogFile::SupportLogFile(std::unique_ptr<LogClock> clock, std::unique_ptr<LogFile> file, const std::string& path,
                               std::uint64_t limitBytes)
    : clock_(std::move(clock)), file_(std::move(file)), out_(*file_, path, limitBytes) {}

SupportLogFile::~SupportLogFile() { Stop(10000); }

void SupportLogFile::Add(int channel, std::string_view text) {
  if (channel < 0 || channel >= ChannelCount) channel = 0;
  if (!queue_.TryPush(clock_->NowMs(), channel, text)) dropped_.fetch_add(1, std::memory_order_relaxed);
}

bool SupportLogFile::Start(int pollMs) {
  if (thread_) return true;
  running_ = 1;
  thread_ = WorkerThread::Start([this, pollMs] {
    while (running_ != 0) {
      Drain();
      std::unique_lock<std::mutex> lock(sleepMutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(pollMs), [this] { return running_ == 0; });
    }
    Drain();  // what came before the stop
    return 0u;
  });
  if (!thread_) running_ = 0;
  return thread_ != nullptr;
}

bool SupportLogFile::Stop(int boundMs) {
  if (!thread_) return true;
  {
    std::lock_guard<std::mutex> lock(sleepMutex_);
    running_ = 0;
  }
  wake_.notify_all();
  // Never ended by force: a writer cut off in the middle of a write would leave half a line.
  if (!thread_->WaitFor(boundMs)) return false;
  thread_.reset();
  return true;
}

void SupportLogFile::Drain() {
  while (queue_.TryPop(entry_)) {
    std::string_view text = entry_.Text();
    if (entry_.channel != 0) {
      std::string& last = lastTexts_[entry_.channel];
      if (text == last) continue;
      last.assign(text);
    }
    WriteLine(entry_.timeMs, text);
  }
  if (std::uint64_t dropped = dropped_.exchange(0, std::memory_order_relaxed)) {
    char text[80];
    std::snprintf(text, sizeof text, "support log: %llu lines dropped (queue full)",
                  static_cast<unsigned long long>(dropped));
    WriteLine(clock_->NowMs(), text);
  }
}

void SupportLogFile::WriteLine(std::int64_t timeMs, std::string_view text) {
  out_.Write(FormatLogLine(clock_->LocalTimeAt(timeMs), text));
}

}  // namespace tavrel
