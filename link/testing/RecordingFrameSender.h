#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/CommandSink.h"

namespace tavrel::testing {

// Keeps every frame sent, in order, and answers each send with a fixed result (the frame's
// length unless told otherwise).
class RecordingFrameSender : public FrameSender {
 public:
  int SendFrame(const std::uint8_t* bytes, int length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.emplace_back(bytes, bytes + length);
    return result_ == 0 ? length : result_;
  }

  void SetResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
  }
  std::vector<std::vector<std::uint8_t>> Sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> sent_;
  int result_ = 0;
};

}  // namespace tavrel::testing
