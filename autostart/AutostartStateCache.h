#pragma once
// The menu item's check mark: the logon task's state read on a thread of its own, so that a
// Task Scheduler that takes its time never holds up the notification-area menu.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "autostart/AutostartCommand.h"
#include "autostart/LogonTask.h"

namespace tavrel {

class AutostartStateCache {
 public:
  // createTask makes the task each read works with, on the reading thread.
  explicit AutostartStateCache(std::function<std::unique_ptr<LogonTask>()> createTask);

  // Starts a read unless one is under way; returns at once.
  void Refresh();
  // The last state known: Off until the first read has ended.
  AutostartState Last() const;
  // What the menu item has just made of the task; a read under way that began before is
  // discarded.
  void Set(AutostartState state);

 private:
  struct Shared {
    std::function<std::unique_ptr<LogonTask>()> createTask;
    // The state in the low byte, above it the number of Set calls: a read stores its result
    // only while that number is still the one it began with.
    std::atomic<std::uint64_t> word{static_cast<std::uint64_t>(AutostartState::Off)};
    std::atomic<bool> reading{false};
  };
  // Shared with the reading thread, which may outlive this object when the Task Scheduler
  // never answers.
  std::shared_ptr<Shared> shared_;
};

}  // namespace tavrel
