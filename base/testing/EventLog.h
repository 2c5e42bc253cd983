#pragma once
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::testing {

// The calls a fake saw, in order, from any thread.
class EventLog {
 public:
  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  // Everything so far, which the log then forgets.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(events_, {});
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  int Count(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(events_.begin(), events_.end(), event));
  }
  // Position of the first occurrence at or after `from`, or -1.
  int Find(const std::string& event, int from = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = from; i < static_cast<int>(events_.size()); ++i)
      if (events_[i] == event) return i;
    return -1;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace tavrel::testing
