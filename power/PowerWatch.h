#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "input/MonitorRect.h"
#include "link/SharedFlags.h"
#include "base/Ticks.h"
#include "base/WorkerThread.h"
#include "diag/SupportLog.h"

namespace tavrel {

// The monitors Windows reports right now.
class MonitorList {
 public:
  virtual ~MonitorList() = default;
  virtual std::vector<MonitorRect> Monitors() = 0;
};

// What the watch can do to the PC. Results are logged, not acted on: a failed action is
// tried again after the next countdown, and no other action stands in for it.
class PowerActions {
 public:
  virtual ~PowerActions() = default;
  // Enables the shutdown privilege and powers the PC off, forcing programs that hang, with a
  // planned reason. 1 when ExitWindowsEx was called, 0 when the privilege was not enabled.
  virtual int ShutDownWindows() = 0;
  // Enables the shutdown privilege, which SetSuspendState needs as much as ExitWindowsEx, then
  // hibernates (true) or suspends. 1 when SetSuspendState was called.
  virtual int SetSuspendState(bool hibernate) = 0;
  // Whether this PC has the action of powerOffMode (1 to 3); when not, `why` says what is
  // missing. Other modes have no action to lack.
  virtual bool HasAction(int powerOffMode, std::string& why) = 0;
};

// True for a monitor of a car unit's size: 720 x 480, 1280 x 720 or 800 x 480, width first,
// so a turned monitor does not count.
bool IsCarUnitMonitor(const MonitorRect& monitor);
// True when any of the monitors is a car unit's.
bool CarMonitorFound(MonitorList& monitors);

// powerOffMode 1 shuts down, 2 hibernates, 3 suspends; any other mode does nothing.
void TakePowerAction(int powerOffMode, PowerActions& actions);

// Turns the PC off, hibernates or suspends it once the car unit's monitor has been gone for
// powerOffWait consecutive polls. Runs on a thread of its own; the main dialog starts it
// when auto_power_off is above 0 and stops it when it is destroyed. Its decisions (monitor
// seen or gone, countdown started, action taken) go to the support log, when there is one.
class PowerWatch {
 public:
  PowerWatch(SharedFlags& flags, MonitorList& monitors, PowerActions& actions, const Ticks& ticks,
             SupportLog* log = nullptr);
  ~PowerWatch();
  PowerWatch(const PowerWatch&) = delete;
  PowerWatch& operator=(const PowerWatch&) = delete;

  // Starts the thread only when powerOffMode is above 0: mode and wait stored first, then
  // powerWatchRunning set, then the thread. True when the thread runs.
  bool Start(int powerOffMode, int powerOffWait);
  // If started: powerWatchRunning cleared, a wait of one tick (1000 ms) for the thread, a
  // forced end when it has not ended by then, the handle closed and cleared. True when the
  // thread ended by itself (or none was running).
  bool Stop();
  bool Started() const { return powerWatchThread_ != nullptr; }

  // Stores the values the thread reads; Start does this before the thread exists.
  void StoreValues(int powerOffMode, int powerOffWait) {
    powerOffMode_ = powerOffMode;
    powerOffWait_ = powerOffWait;
  }

  // The thread's body: waits (a poll every 3 ticks) until a car unit's monitor is seen, then
  // watches (a poll every tick), counting polls without it. Returns 0 once powerWatchRunning
  // is 0. Public so that tests can run it on their own thread.
  unsigned RunPowerWatch();

  // Polls after an action before the next one.
  static constexpr int CountdownAfterAction = 60;

 private:
  // Sleeps count ticks; a stop cuts the sleep short. False when the watch is to end.
  bool SleepTicks(int count);

  SharedFlags& flags_;
  MonitorList& monitors_;
  PowerActions& actions_;
  const Ticks& ticks_;
  SupportLog* log_;
  int powerOffMode_ = 1;
  int powerOffWait_ = 30;
  std::mutex sleepMutex_;
  std::condition_variable stopSignal_;
  std::unique_ptr<WorkerThread> powerWatchThread_;
};

// EnumDisplayMonitors, and the shutdown privilege with ExitWindowsEx and SetSuspendState,
// each action's result and error going to the log. Windows only.
std::unique_ptr<MonitorList> CreateSystemMonitorList();
std::unique_ptr<PowerActions> CreateSystemPowerActions(SupportLog* log);

// Writes to the log whether Windows asks for sign-in on wake (the console-lock power setting),
// which touch and keys from the car unit cannot answer. Windows only.
void LogWakeSignIn(SupportLog* log);

}  // namespace tavrel
