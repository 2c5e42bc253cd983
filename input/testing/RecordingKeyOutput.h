#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "input/KeyInjector.h"
#include "base/testing/EventLog.h"

namespace tavrel {

// Records every key event, and how many each SendInput call carried; each fetch of the extra
// information yields a new value, so tests see how often it was fetched. With CountOnly it keeps nothing but the count
// (a long run then keeps no memory and allocates nothing); with LogTo each event is also a line "key <virtual key>
// <flags>" in a log shared with other fakes.
class RecordingKeyOutput final : public KeyOutput {
 public:
  std::vector<KeyEvent> events;
  std::vector<int> calls;  // events per call
  std::uintptr_t nextExtraInfo = 0x100;
  std::atomic<int> count{0};

  void CountOnly() { keep = false; }
  void LogTo(testing::EventLog* eventLog) { log = eventLog; }

  std::uintptr_t MessageExtraInfo() override { return nextExtraInfo++; }
  bool SendKeys(const KeyEvent* sent, int n) override {
    if (keep) calls.push_back(n);
    for (int i = 0; i < n; ++i) {
      const KeyEvent& event = sent[i];
      ++count;
      if (keep) events.push_back(event);
      if (log) log->Add("key " + std::to_string(event.virtualKey) + " " + std::to_string(event.flags));
    }
    return true;
  }

 private:
  bool keep = true;
  testing::EventLog* log = nullptr;
};

}  // namespace tavrel
