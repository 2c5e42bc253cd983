#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/EventLog.h"
#include "input/TouchInjector.h"

namespace tavrel {

// Records every initialisation and injected pointer frame (only the records in use). With
// CountOnly it keeps nothing but the count; with LogTo each frame is also a line
// "inject <count>; touch <id> <down|update|up> <x>,<y>[; touch ...]" in a shared log. The
// counts may be read while another thread injects; with `failing` every injection fails.
class RecordingTouchOutput final : public TouchOutput {
 public:
  int initializeCalls = 0;
  std::vector<std::vector<TouchContact>> frames;
  std::atomic<int> count{0};
  std::atomic<int> contactsInjected{0};
  std::atomic<bool> failing{false};

  void CountOnly() { keep = false; }
  void LogTo(testing::EventLog* eventLog) { log = eventLog; }

  void Initialize() override { ++initializeCalls; }
  bool Inject(int n, const TouchContact (&contacts)[2]) override {
    ++count;
    contactsInjected += n == 2 ? 2 : 1;
    if (keep) frames.emplace_back(contacts, contacts + (n == 2 ? 2 : 1));
    if (log) {
      std::string line = "inject " + std::to_string(n);
      for (int i = 0; i < n && i < 2; ++i)
        line += "; touch " + std::to_string(contacts[i].pointerId) + " " + FlagName(contacts[i].flags) + " " +
                std::to_string(contacts[i].position.x) + "," + std::to_string(contacts[i].position.y);
      log->Add(line);
    }
    return !failing;
  }

 private:
  static std::string FlagName(std::uint32_t flags) {
    return flags == PointerDown     ? "down"
           : flags == PointerUpdate ? "update"
           : flags == PointerUp     ? "up"
                                    : std::to_string(flags);
  }
  bool keep = true;
  testing::EventLog* log = nullptr;
};

// Answers with a fixed nearest monitor (or none) and remembers the window it was asked
// about. The monitors there are: `displays` once set, else the nearest one alone.
class FakeMonitorLookup final : public MonitorLookup {
 public:
  std::optional<MonitorRect> monitor;
  std::string device = "\\\\.\\DISPLAY1";
  std::optional<std::vector<DisplayMonitor>> displays;
  void* askedWindow = nullptr;

  std::optional<DisplayMonitor> NearestMonitor(void* window) override {
    askedWindow = window;
    if (!monitor) return std::nullopt;
    return DisplayMonitor{*monitor, device};
  }
  std::vector<DisplayMonitor> Monitors() override {
    if (displays) return *displays;
    if (monitor) return {DisplayMonitor{*monitor, device}};
    return {};
  }
};

}  // namespace tavrel
