#include "power/PowerWatch.h"

#include <chrono>

namespace tavrel {
namespace {

const char* ActionName(int powerOffMode) {
  static constexpr const char* Names[] = {"no action", "shut down", "hibernate", "suspend"};
  return powerOffMode >= 1 && powerOffMode <= 3 ? Names[powerOffMode] : Names[0];
}

}  // namespace

bool IsCarUnitMonitor(const MonitorRect& monitor) {
  long long width = static_cast<long long>(monitor.right) - monitor.left;
  long long height = static_cast<long long>(monitor.bottom) - monitor.top;
  return (width == 720 && height == 480) || (width == 1280 && height == 720) || (width == 800 && height == 480);
}

bool CarMonitorFound(MonitorList& monitors) {
  bool carMonitorFound = false;
  for (const MonitorRect& monitor : monitors.Monitors()) {
    if (IsCarUnitMonitor(monitor)) carMonitorFound = true;
  }
  return carMonitorFound;
}

void TakePowerAction(int powerOffMode, PowerActions& actions) {
  switch (powerOffMode) {
    case 1: actions.ShutDownWindows(); break;
    case 2: actions.SetSuspendState(true); break;
    case 3: actions.SetSuspendState(false); break;
    default: break;
  }
}

PowerWatch::PowerWatch(SharedFlags& flags, MonitorList& monitors, PowerActions& actions, const Ticks& ticks,
                       SupportLog* log)
    : flags_(flags), monitors_(monitors), actions_(actions), ticks_(ticks), log_(log) {}

PowerWatch::~PowerWatch() { Stop(); }

bool PowerWatch::Start(int powerOffMode, int powerOffWait) {
  if (powerOffMode <= 0 || powerWatchThread_) return false;
  StoreValues(powerOffMode, powerOffWait);
  flags_.powerWatchRunning = 1;
  powerWatchThread_ = WorkerThread::Start([this] { return RunPowerWatch(); });
  if (!powerWatchThread_) flags_.powerWatchRunning = 0;
  return powerWatchThread_ != nullptr;
}

bool PowerWatch::Stop() {
  if (!powerWatchThread_) return true;
  {
    std::lock_guard<std::mutex> lock(sleepMutex_);
    flags_.powerWatchRunning = 0;
  }
  stopSignal_.notify_all();
  bool endedByItself = StopWorkerThread(*powerWatchThread_, ticks_.ToMs(1));
  powerWatchThread_.reset();
  return endedByItself;
}

bool PowerWatch::SleepTicks(int count) {
  std::unique_lock<std::mutex> lock(sleepMutex_);
  if (ticks_.ms > 0)
    stopSignal_.wait_for(lock, std::chrono::milliseconds(ticks_.ToMs(count)),
                         [this] { return flags_.powerWatchRunning == 0; });
  return flags_.powerWatchRunning != 0;
}

unsigned PowerWatch::RunPowerWatch() {
  if (flags_.powerWatchRunning == 0) return 0;
  // A wait of 1, 0 or less acts at the first poll without the monitor; counting from 1 keeps
  // the countdown clear of overflow for any configured value.
  const int wait = powerOffWait_ > 1 ? powerOffWait_ : 1;
  int countdown = wait;

  // Waiting for the car unit: its monitor has not been seen yet, so nothing counts.
  WriteLogLine(log_, "power watch: waiting for the car unit's monitor (auto_power_off=%d, auto_power_off_wait=%d)",
               powerOffMode_, powerOffWait_);
  // Said once, so that a PC left running in a parked car can be explained; the action is
  // still tried when its time comes, as Windows may know better by then.
  std::string why;
  if (powerOffMode_ >= 1 && powerOffMode_ <= 3 && !actions_.HasAction(powerOffMode_, why))
    WriteLogLine(log_, "power watch: this PC cannot %s: %s", ActionName(powerOffMode_), why.c_str());
  while (!CarMonitorFound(monitors_)) {
    if (!SleepTicks(3)) return 0;
  }
  WriteLogLine(log_, "power watch: car unit monitor seen");

  // Watching: every poll without the monitor counts; any poll with it restores the wait.
  bool seen = true;
  while (flags_.powerWatchRunning != 0) {
    // A stop during the sleep ends the watch without another poll, so no action follows it.
    if (!SleepTicks(1)) return 0;
    if (CarMonitorFound(monitors_)) {
      if (!seen) WriteLogLine(log_, "power watch: car unit monitor seen again, countdown stopped");
      seen = true;
      countdown = wait;
      continue;
    }
    if (seen) WriteLogLine(log_, "power watch: car unit monitor gone, countdown of %d polls starts", countdown);
    seen = false;
    if (--countdown > 0) continue;
    WriteLogLine(log_, "power watch: countdown over: %s (again after %d polls without the monitor)",
                 ActionName(powerOffMode_), CountdownAfterAction);
    FlushLog(log_);
    TakePowerAction(powerOffMode_, actions_);
    countdown = CountdownAfterAction;
  }
  return 0;
}

}  // namespace tavrel
