#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/EventLog.h"
#include "link/CommandSink.h"

namespace tavrel::testing {

// Keeps every frame sent, in order, and answers each send with a fixed result (the frame's
// length unless told otherwise). With CountOnly it keeps nothing but the count; with LogTo
// each frame is also a line "send <hex bytes>" in a log shared with other fakes.
class RecordingFrameSender : public FrameSender {
 public:
  int SendFrame(const std::uint8_t* bytes, int length) override {
    ++count_;
    if (log_) {
      std::string line = "send ";
      char digits[4];
      for (int i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        line += digits;
      }
      log_->Add(line);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (keep_) sent_.emplace_back(bytes, bytes + length);
    return result_ == 0 ? length : result_;
  }

  void CountOnly() { keep_ = false; }
  void LogTo(EventLog* log) { log_ = log; }
  int Count() const { return count_; }
  void SetResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
  }
  std::vector<std::vector<std::uint8_t>> Sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> sent_;
  int result_ = 0;
  bool keep_ = true;
  std::atomic<int> count_{0};
  EventLog* log_ = nullptr;
};

}  // namespace tavrel::testing
