#include "app/MainDialogLifecycle.h"

#include "input/KeyInjector.h"

namespace tavrel {

void MainDialogLifecycle::Start() {
  started_ = true;
  window_.AddTrayIcon();

  window_.MoveWindow(ReadWindowPosition(settings_));

  KeyChordTexts keys = ReadKeyChordTexts(settings_);
  link_.InitInputInjection(ParseKeyChordCode(keys.menuBtn), ParseKeyChordCode(keys.backBtn));

  link_.InitNmeaOutput(ReadNmeaSettings(settings_));

  PowerSettings power = ReadPowerSettings(settings_);
  if (power.autoPowerOff > 0) powerWatchStarted_ = power_.StartPowerWatch(power);

  flags_.hostRunning = 1;
  hostThread_ = link_.StartHostThread();
}

void MainDialogLifecycle::Stop() {
  if (powerWatchStarted_) power_.StopPowerWatch();
  powerWatchStarted_ = false;
  flags_.powerWatchRunning = 0;
  if (started_) window_.RemoveTrayIcon();

  flags_.hostRunning = 0;
  if (hostThread_) {
    StopWorkerThread(*hostThread_, ticks_.ToMs(HostStopTicks));
    hostThread_.reset();
  }

  if (started_) link_.CloseNmeaPorts();
  started_ = false;
}

}  // namespace tavrel
