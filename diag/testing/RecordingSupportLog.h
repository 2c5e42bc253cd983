#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "diag/SupportLog.h"

namespace tavrel::testing {

// Keeps every line added, with its channel, from any thread, and for each flush how many
// lines had come before it.
class RecordingSupportLog final : public SupportLog {
 public:
  struct Line {
    int channel;
    std::string text;
    bool operator==(const Line&) const = default;
  };

  void Add(int channel, std::string_view text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({channel, std::string(text)});
  }
  void Flush() override {
    std::lock_guard<std::mutex> lock(mutex_);
    flushes_.push_back(lines_.size());
  }
  std::vector<std::size_t> Flushes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flushes_;
  }
  std::vector<Line> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    for (const Line& line : lines_) texts.push_back(line.text);
    return texts;
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
  std::vector<std::size_t> flushes_;
};

}  // namespace tavrel::testing
