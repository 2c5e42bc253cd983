#include "app/MainDialogLifecycle.h"

#include "input/KeyInjector.h"

namespace tavrel {

void MainDialogLifecycle::Start() {
  started_ = true;
  window_.AddTrayIcon();

  inForce_.window = ReadWindowPosition(settings_);
  window_.MoveWindow(inForce_.window);

  inForce_.keys = ReadKeyChordTexts(settings_);
  link_.InitInputInjection(ParseKeyChordCode(inForce_.keys.menuBtn), ParseKeyChordCode(inForce_.keys.backBtn));

  inForce_.nmea = ReadNmeaSettings(settings_);
  link_.InitNmeaOutput(inForce_.nmea);

  inForce_.power = ReadPowerSettings(settings_);
  if (inForce_.power.autoPowerOff > 0) powerWatchStarted_ = power_.StartPowerWatch(inForce_.power);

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

std::vector<std::string> MainDialogLifecycle::Reapply() {
  std::vector<std::string> later;
  if (!started_) return later;
  AppConfig now = ReadAppConfig(settings_);
  if (now.window != inForce_.window) window_.MoveWindow(now.window);
  if (now.keys != inForce_.keys) {
    link_.SetKeyChords(ParseKeyChordCode(now.keys.menuBtn), ParseKeyChordCode(now.keys.backBtn));
  }
  NmeaSettings& a = inForce_.nmea;
  NmeaSettings& b = now.nmea;
  // The ports and the feeds: their writers stop and start again with the new ones.
  if (a.nmeaSendComm1 != b.nmeaSendComm1 || a.nmeaSendComm2 != b.nmeaSendComm2 || a.nmeaTcpPort != b.nmeaTcpPort ||
      a.nmeaUdpPort != b.nmeaUdpPort) {
    if (!link_.RestartNmeaOutput(b)) {
      if (a.nmeaSendComm1 != b.nmeaSendComm1) later.push_back("nmea_send_comm1");
      if (a.nmeaSendComm2 != b.nmeaSendComm2) later.push_back("nmea_send_comm2");
      if (a.nmeaTcpPort != b.nmeaTcpPort) later.push_back("nmea_tcp_port");
      if (a.nmeaUdpPort != b.nmeaUdpPort) later.push_back("nmea_udp_port");
      b.nmeaSendComm1 = a.nmeaSendComm1;  // still the old outputs until the restart
      b.nmeaSendComm2 = a.nmeaSendComm2;
      b.nmeaTcpPort = a.nmeaTcpPort;
      b.nmeaUdpPort = a.nmeaUdpPort;
    }
  }
  // The dead-reckoning settings: handed to the connection worker, whose fix holds them.
  if (a.positionRenewInterval != b.positionRenewInterval || a.degreeRenewInterval != b.degreeRenewInterval ||
      a.nsVectorAdjust != b.nsVectorAdjust || a.ewVectorAdjust != b.ewVectorAdjust) {
    link_.SetDeadReckoning(b);
  }
  if (now.power != inForce_.power) {
    // The watch restarts with the new mode and wait, or stays stopped.
    if (powerWatchStarted_) power_.StopPowerWatch();
    flags_.powerWatchRunning = 0;
    powerWatchStarted_ = now.power.autoPowerOff > 0 && power_.StartPowerWatch(now.power);
  }
  if (now.btAuthenticate != inForce_.btAuthenticate) later.push_back("bt_authenticate");
  if (now.diagLog != inForce_.diagLog) later.push_back("diag_log");
  if (now.language != inForce_.language) later.push_back("language");
  // What waits for a restart stays as it was, so that it is named again next time.
  now.btAuthenticate = inForce_.btAuthenticate;
  now.diagLog = inForce_.diagLog;
  now.language = inForce_.language;
  inForce_ = now;
  return later;
}

}  // namespace tavrel
