#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/StatusPanel.h"
#include "base/testing/EventLog.h"

namespace tavrel::testing {

// Keeps every status write in order, from any thread. With CountOnly a write is only
// counted; with LogTo each write is also a line "status <control id> <text>" in a log shared
// with other fakes.
class RecordingStatusPanel : public StatusPanel {
 public:
  void SetText(StatusControl control, std::string_view text) override {
    if (log_) log_->Add("status " + std::to_string(static_cast<int>(control)) + " " + std::string(text));
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    if (keep_) writes_.emplace_back(control, std::string(text));
  }
  void CountOnly() { keep_ = false; }
  void LogTo(EventLog* log) { log_ = log; }
  int Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
  }
  void ShowResumeButton() override {
    std::lock_guard<std::mutex> lock(mutex_);
    resumeShown_ = true;
  }
  bool IsWindowVisible() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return visible_;
  }

  void SetVisible(bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    visible_ = visible;
  }
  bool ResumeShown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return resumeShown_;
  }
  // Every text written to one control, oldest first.
  std::vector<std::string> Texts(StatusControl control) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (auto& [c, t] : writes_)
      if (c == control) out.push_back(t);
    return out;
  }
  std::string Last(StatusControl control) {
    auto texts = Texts(control);
    return texts.empty() ? std::string() : texts.back();
  }
  std::vector<std::pair<StatusControl, std::string>> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<StatusControl, std::string>> writes_;
  bool visible_ = true;
  bool resumeShown_ = false;
  bool keep_ = true;
  int count_ = 0;
  EventLog* log_ = nullptr;
};

}  // namespace tavrel::testing
