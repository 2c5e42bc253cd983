#pragma once
#include <cstdint>
#include <memory>

#include "app/AppConfig.h"
#include "app/SettingsStore.h"
#include "link/SharedFlags.h"
#include "link/Ticks.h"
#include "link/WorkerThread.h"

namespace tavrel {

// What the main dialog starts and stops, each step as the product carries it out (the
// notification-area icon, the window, the injectors, the NMEA ports and the two threads).
class DialogParts {
 public:
  virtual ~DialogParts() = default;
  virtual void AddTrayIcon() = 0;
  virtual void MoveWindow(const WindowPosition& position) = 0;
  virtual void InitInputInjection(std::uint32_t menuChordCode, std::uint32_t backChordCode) = 0;
  virtual void InitNmeaOutput(const NmeaSettings& settings) = 0;
  // Stores the mode and the wait for the watch, sets powerWatchRunning and starts the thread.
  // False when no thread could be made.
  virtual bool StartPowerWatch(const PowerSettings& settings) = 0;
  // Clears powerWatchRunning, waits one tick for the thread and ends it by force if need be.
  virtual void StopPowerWatch() = 0;
  // Starts the host thread; hostRunning is already 1. nullptr when no thread could be made.
  virtual std::unique_ptr<WorkerThread> StartHostThread() = 0;
  virtual void RemoveTrayIcon() = 0;
  virtual void CloseNmeaPorts() = 0;
};

// The order in which the main dialog brings the program up and down. Each settings group is
// read just before the part that uses it is set up; the host thread comes last, because it
// may start a link at once, and everything the link uses must be ready by then.
class MainDialogLifecycle {
 public:
  // The bounded wait for the host thread to end before it is ended by force, in ticks.
  static constexpr int HostStopTicks = 5;

  MainDialogLifecycle(SharedFlags& flags, const Ticks& ticks, SettingsStore& settings,
                      DialogParts& parts)
      : flags(flags), ticks(ticks), settings(settings), parts(parts) {}

  // After the version check: tray icon, window position, key chords, NMEA output, power
  // watch (only when auto_power_off is above 0), host thread.
  void Start();
  // The stop sequence: power watch, tray icon, host thread (which ends the connection
  // worker), and only then the NMEA ports, which the connection worker writes. Safe to call
  // when Start never ran (an old Windows): it only clears hostRunning then.
  void Stop();

  bool PowerWatchStarted() const { return powerWatchStarted; }
  bool HostThreadStarted() const { return hostThread != nullptr; }

 private:
  SharedFlags& flags;
  const Ticks& ticks;
  SettingsStore& settings;
  DialogParts& parts;
  bool started = false;
  bool powerWatchStarted = false;
  std::unique_ptr<WorkerThread> hostThread;
};

}  // namespace tavrel
