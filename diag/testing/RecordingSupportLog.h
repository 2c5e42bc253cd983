#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "diag/SupportLog.h"

namespace tavrel::testing {

// Keeps every line added, with its channel, from any thread.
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
};

}  // namespace tavrel::testing
