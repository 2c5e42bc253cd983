#pragma once
// The one bounded wait of the tests: polls a condition that another thread makes true. The
// bound is generous (a thread's progress under a sanitizer or Wine), never a timing check.
#include <chrono>
#include <thread>

namespace tavrel::testing {

inline constexpr int WaitBoundMs = 10000;

// True once the condition holds; false when it still does not after boundMs.
template <class Condition>
bool WaitUntil(Condition condition, int boundMs = WaitBoundMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tavrel::testing
