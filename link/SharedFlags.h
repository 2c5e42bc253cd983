#pragma once
#include <atomic>

namespace tavrel {

// The flags the threads poll about once a second. Each is written by one side and read by
// the other; the product has one instance, tests build their own.
struct SharedFlags {
  std::atomic<int> hostRunning{0};        // set by the dialog before the host thread starts
  std::atomic<int> linkActive{0};         // set by the host thread before it starts a worker
  std::atomic<int> linkLost{0};           // raised by the worker when the car unit is gone
  std::atomic<int> waitPaused{0};         // set by the host thread when it gives up waiting
  std::atomic<int> powerWatchRunning{0};  // set by the dialog before the power watch starts
  std::atomic<int> powerResumed{0};       // set by the dialog when Windows resumes; taken by the host
};

}  // namespace tavrel
