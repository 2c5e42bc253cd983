#pragma once
#include <optional>
#include <vector>

#include "input/TouchInjector.h"

namespace tavrel {

// Records every initialisation and injected pointer frame (only the records in use).
class RecordingTouchOutput final : public TouchOutput {
 public:
  int initializeCalls = 0;
  std::vector<std::vector<TouchContact>> frames;

  void Initialize() override { ++initializeCalls; }
  bool Inject(int count, const TouchContact (&contacts)[2]) override {
    frames.emplace_back(contacts, contacts + (count == 2 ? 2 : 1));
    return true;
  }
};

// Answers with a fixed monitor (or none) and remembers the window it was asked about.
class FakeMonitorLookup final : public MonitorLookup {
 public:
  std::optional<MonitorRect> monitor;
  void* askedWindow = nullptr;

  std::optional<MonitorRect> NearestMonitor(void* window) override {
    askedWindow = window;
    return monitor;
  }
};

}  // namespace tavrel
