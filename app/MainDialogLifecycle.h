#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/SharedFlags.h"
#include "base/Ticks.h"
#include "base/WorkerThread.h"
#include "power/PowerPart.h"
#include "settings/AppConfig.h"
#include "settings/SettingsStore.h"

namespace tavrel {

// The window's share of the start and the stop: the notification-area icon and the position.
class WindowPart {
 public:
  virtual ~WindowPart() = default;
  virtual void AddTrayIcon() = 0;
  virtual void RemoveTrayIcon() = 0;
  virtual void MoveWindow(const WindowPosition& position) = 0;
};

// The link's share: the injectors, the NMEA output and the host thread.
class LinkPart {
 public:
  virtual ~LinkPart() = default;
  // The touch target is the monitor that holds the window now.
  virtual void InitInputInjection(std::uint32_t menuChordCode, std::uint32_t backChordCode) = 0;
  virtual void InitNmeaOutput(const NmeaSettings& settings) = 0;
  virtual void CloseNmeaPorts() = 0;
  // While running: the chords the next button press sends.
  virtual void SetKeyChords(std::uint32_t menuChordCode, std::uint32_t backChordCode) = 0;
  // While running: the NMEA output with other ports or TCP feed. False when that can only
  // happen at the next start.
  virtual bool RestartNmeaOutput(const NmeaSettings& settings) = 0;
  // While running: the dead-reckoning intervals and factors, from the next vehicle-data frame.
  virtual void SetDeadReckoning(const NmeaSettings& settings) = 0;
  // RunRfcommHost on a thread of its own; hostRunning is already 1. nullptr when no thread
  // could be made.
  virtual std::unique_ptr<WorkerThread> StartHostThread() = 0;
};

// The order in which the main dialog brings the program up and down. Each settings group is
// read just before the part that uses it is set up; the host thread comes last, because it
// may start a link at once, and everything the link uses must be ready by then.
class MainDialogLifecycle {
 public:
  // The bounded wait for the host thread to end before it is ended by force, in ticks.
  static constexpr int HostStopTicks = 5;

  MainDialogLifecycle(SharedFlags& flags, const Ticks& ticks, SettingsStore& settings, WindowPart& window,
                      LinkPart& link, PowerPart& power)
      : flags_(flags), ticks_(ticks), settings_(settings), window_(window), link_(link), power_(power) {}

  // After the version check: tray icon, window position, key chords, NMEA output, power
  // watch (only when auto_power_off is above 0), host thread.
  void Start();
  // The stop sequence: power watch, tray icon, host thread (which ends the connection
  // worker), and only then the NMEA ports, which the connection worker writes. Safe to call
  // when Start never ran (an old Windows): it only clears hostRunning then.
  void Stop();

  // The settings file changed (the settings window saved it): applies at once what differs
  // from what is in force (window position, key chords, NMEA output, power watch, which
  // restarts) and returns the keys that take effect only at the next start.
  std::vector<std::string> Reapply();
  // What start-up used outside this order: the support log, the Bluetooth authentication and
  // the language.
  void NoteStartSettings(int diagLog, int btAuthenticate, const std::string& language) {
    inForce_.diagLog = diagLog;
    inForce_.btAuthenticate = btAuthenticate;
    inForce_.language = language;
  }

  bool Started() const { return started_; }
  bool PowerWatchStarted() const { return powerWatchStarted_; }

 private:
  SharedFlags& flags_;
  const Ticks& ticks_;
  SettingsStore& settings_;
  WindowPart& window_;
  LinkPart& link_;
  PowerPart& power_;
  bool started_ = false;
  bool powerWatchStarted_ = false;
  std::unique_ptr<WorkerThread> hostThread_;
  AppConfig inForce_;
};

}  // namespace tavrel
