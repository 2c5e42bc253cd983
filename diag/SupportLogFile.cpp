#include "diag/SupportLogFile.h"

#include <chrono>
#include <cstdio>

#include "diag/LogLine.h"

namespace tavrel {
namespace {

// The text with every run of digits as one '#': a countdown keeps its form each second.
std::string Form(std::string_view text) {
  std::string form;
  form.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (!digit) {
      form += text[i];
    } else if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9') {
      form += '#';
    }
  }
  return form;
}

}  // namespace

SupportLogFile::SupportLogFile(std::unique_ptr<LogClock> clock, std::unique_ptr<LogFile> file, const std::string& path,
                               std::uint64_t limitBytes)
    : clock_(std::move(clock)), file_(std::move(file)), out_(*file_, *clock_, path, limitBytes) {}

SupportLogFile::~SupportLogFile() { Stop(10000); }

void SupportLogFile::Add(int channel, std::string_view text) {
  if (channel < 0 || channel >= ChannelCount) channel = 0;
  std::size_t position;
  if (!queue_.Claim(position)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Stamped once its place is taken, so that the queue's order is the order of the stamps. A
  // late fill of a slot passed over meanwhile was counted when it was passed over.
  queue_.Publish(position, clock_->NowMs(), channel, text);
}

void SupportLogFile::Flush() {
  std::unique_lock<std::mutex> lock(sleepMutex_);
  if (running_ == 0) return;
  std::uint64_t ticket = ++flushAsked_;
  wake_.notify_all();
  flushed_.wait_for(lock, std::chrono::milliseconds(FlushBoundMs),
                    [this, ticket] { return flushDone_ >= ticket || running_ == 0; });
}

bool SupportLogFile::Start(int pollMs) {
  if (thread_) return true;
  running_ = 1;
  thread_ = WorkerThread::Start([this, pollMs] {
    std::unique_lock<std::mutex> lock(sleepMutex_);
    while (running_ != 0) {
      std::uint64_t asked = flushAsked_;
      lock.unlock();
      Drain();
      if (asked != flushDone_) out_.Sync();
      lock.lock();
      if (asked != flushDone_) {
        flushDone_ = asked;
        flushed_.notify_all();
      }
      wake_.wait_for(lock, std::chrono::milliseconds(pollMs),
                     [this] { return running_ == 0 || flushAsked_ != flushDone_; });
    }
    lock.unlock();
    Drain();  // what came before the stop
    out_.Sync();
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
  flushed_.notify_all();
  // Never ended by force: a writer cut off in the middle of a write would leave half a line.
  if (!thread_->WaitFor(boundMs)) return false;
  thread_.reset();
  return true;
}

void SupportLogFile::Drain() {
  for (;;) {
    if (queue_.TryPop(entry_)) {
      stalledSinceMs_ = -1;
      Take(entry_);
      continue;
    }
    if (!queue_.HeadClaimed()) break;
    // A writer is filling the oldest slot, or was stopped while it did.
    std::int64_t now = clock_->NowMs();
    if (stalledSinceMs_ < 0 || stalledPosition_ != queue_.HeadPosition()) {
      stalledSinceMs_ = now;
      stalledPosition_ = queue_.HeadPosition();
      break;
    }
    if (now < stalledSinceMs_) stalledSinceMs_ = now;  // the clock was set back
    if (now - stalledSinceMs_ <= StalledSlotMs) break;
    if (queue_.SkipHead()) ++skipped_;
    stalledSinceMs_ = -1;
  }
  std::uint64_t dropped = dropped_.exchange(0, std::memory_order_relaxed);
  if (dropped || skipped_) EndRuns();
  char text[96];
  if (dropped) {
    std::snprintf(text, sizeof text, "support log: %llu lines dropped (queue full)",
                  static_cast<unsigned long long>(dropped));
    WriteLine(clock_->NowMs(), text);
  }
  if (skipped_) {
    std::snprintf(text, sizeof text, "support log: %llu lines lost (a writer stopped before it filled its slot)",
                  static_cast<unsigned long long>(skipped_));
    WriteLine(clock_->NowMs(), text);
    skipped_ = 0;
  }
}

void SupportLogFile::Take(const LogEntry& entry) {
  std::string_view text = entry.Text();
  int channel = entry.channel;
  if (channel != 0) {
    std::string& last = lastTexts_[channel];
    if (text == last) return;
    last.assign(text);
    Run& run = runs_[channel];
    if (run.open && Form(text) == run.form) {
      run.lastText.assign(text);
      run.lastMs = entry.timeMs;
      ++run.changes;
      return;
    }
  }
  EndRuns();
  WriteLine(entry.timeMs, text);
  if (channel != 0) {
    Run& run = runs_[channel];
    run.open = true;
    run.changes = 0;
    run.startMs = entry.timeMs;
    run.form = Form(text);
  }
}

void SupportLogFile::EndRuns() {
  for (Run& run : runs_) {
    if (run.open && run.changes > 0) {
      std::int64_t ms = run.lastMs > run.startMs ? run.lastMs - run.startMs : 0;
      char tail[96];
      std::snprintf(tail, sizeof tail, " (ran %lld.%01lld s, %d changes not logged)", static_cast<long long>(ms / 1000),
                    static_cast<long long>(ms % 1000 / 100), run.changes - 1);
      WriteLine(run.lastMs, run.lastText + tail);
    }
    run.open = false;
  }
}

void SupportLogFile::WriteLine(std::int64_t timeMs, std::string_view text) {
  out_.Write(FormatLogLine(clock_->LocalTimeAt(timeMs), text));
}

}  // namespace tavrel
