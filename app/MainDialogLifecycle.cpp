#include "app/MainDialogLifecycle.h"

#include "input/KeyInjector.h"

namespace tavrel {

void MainDialogLifecycle::Start() {
  started = true;
  parts.AddTrayIcon();

  parts.MoveWindow(ReadWindowPosition(settings));

  KeyChordTexts keys = ReadKeyChordTexts(settings);
  parts.InitInputInjection(ParseKeyChordCode(keys.menuBtn), ParseKeyChordCode(keys.backBtn));

  parts.InitNmeaOutput(ReadNmeaSettings(settings));

  PowerSettings power = ReadPowerSettings(settings);
  if (power.autoPowerOff > 0) powerWatchStarted = parts.StartPowerWatch(power);

  flags.hostRunning = 1;
  hostThread = parts.StartHostThread();
}

void MainDialogLifecycle::Stop() {
  if (powerWatchStarted) parts.StopPowerWatch();
  powerWatchStarted = false;
  flags.powerWatchRunning = 0;
  if (started) parts.RemoveTrayIcon();

  flags.hostRunning = 0;
  if (hostThread) {
    StopWorkerThread(*hostThread, ticks.ToMs(HostStopTicks));
    hostThread.reset();
  }

  if (started) parts.CloseNmeaPorts();
  started = false;
}

}  // namespace tavrel
