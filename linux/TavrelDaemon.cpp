#include "linux/TavrelDaemon.h"

#include "bluetooth/RfcommHost.h"
#include "check/LastLink.h"
#include "link/ConnectionWorker.h"
#include "receive/ReceivePath.h"
#include "settings/AppConfig.h"

namespace tavrel {
namespace {

// Linux has no hands-free service to make way for the link: bluetoothd hands each profile its
// own connection.
class NoHandsFreeControl final : public HandsFreeControl {
 public:
  void Restart() override {}
  void Stop() override {}
};

// The NMEA ports named in the settings that are not open, for the service status.
std::string PortNotice(const std::vector<std::string>& missing) {
  if (missing.empty()) return {};
  std::string notice = "NMEA port missing:";
  for (const std::string& name : missing) notice += " " + name;
  return notice + " (tried again every 10 s)";
}

}  // namespace

struct TavrelDaemon::Parts {
  Parts(DaemonSystem s, SharedFlags& flags, const Ticks& ticks, StatusPanel& status, SupportLog* log,
        std::function<void(const std::string&)> portNotice)
      : system(std::move(s)),
        flags(flags),
        ticks(ticks),
        log(log),
        portNotice(std::move(portNotice)),
        receive(*system.keys, *system.touch, *system.touchArea, *system.serialPorts, *system.clock, status, ticks,
                [this](const std::string& line) { NmeaLine(line); }),
        linkContext{flags, status, ticks, receive.handlers, receive.assembler},
        host{flags,
             status,
             ticks,
             *system.transport,
             handsFree,
             [this](SocketHandle connection) {
               // When a link ends, the NMEA ports' counters and the link's figures go into the
               // support log, the figures into the last link's record too.
               return WorkerThread::Start([this, connection] {
                 lastLink.Begin();
                 const unsigned result = ConnectionWorker(connection, linkContext);
                 receive.nmea.LogCounters();
                 lastLink.End();
                 return result;
               });
             },
             [log](const std::string& line) { WriteLogLine(log, "host: %s", line.c_str()); },
             log,
             system.awake.get()},
        powerWatch(flags, *system.monitors, *system.powerActions, ticks, log) {}

  // A writer's line (a port missing, failing, back; counters): the support log and the journal,
  // and the missing ports into the service status.
  void NmeaLine(const std::string& line) {
    WriteLogLine(log, "%s", line.c_str());
    if (portNotice) portNotice(PortNotice(receive.nmea.MissingPorts()));
  }

  DaemonSystem system;
  SharedFlags& flags;
  const Ticks& ticks;
  SupportLog* log;
  std::function<void(const std::string&)> portNotice;
  ReceivePath receive;
  std::unique_ptr<LogClock> logClock = CreateLogClock();
  std::unique_ptr<SettingsFileSteps> files = CreateSettingsFileSteps();
  LastLinkRecorder lastLink{receive.latency, *logClock, *files, log};
  LinkContext linkContext;
  NoHandsFreeControl handsFree;
  HostEnvironment host;
  PowerWatch powerWatch;
  std::unique_ptr<WorkerThread> hostThread;
  bool started = false;
};

TavrelDaemon::TavrelDaemon(DaemonSystem system, SharedFlags& flags, const Ticks& ticks, StatusPanel& status,
                           SupportLog* log, std::function<void(const std::string&)> portNotice)
    : parts_(std::make_unique<Parts>(std::move(system), flags, ticks, status, log, std::move(portNotice))) {}

TavrelDaemon::~TavrelDaemon() { Stop(); }

void TavrelDaemon::Start(SettingsStore& settings) {
  Parts& p = *parts_;
  p.started = true;
  KeyChordTexts keys = ReadKeyChordTexts(settings);
  // The touch area is the car unit's own coordinate range, not a monitor of this PC: the
  // desktop maps the touch device to the car unit's output.
  p.receive.touch.InitInputInjection(nullptr, ParseKeyChordCode(keys.menuBtn), ParseKeyChordCode(keys.backBtn));

  NmeaSettings n = ReadNmeaSettings(settings);
  p.receive.nmea.InitNmeaOutput(p.receive.fix, n.nmeaSendComm1, n.nmeaSendComm2, n.positionRenewInterval,
                                n.degreeRenewInterval, n.nsVectorAdjust, n.ewVectorAdjust, n.nmeaTcpPort,
                                n.nmeaUdpPort);

  PowerSettings power = ReadPowerSettings(settings);
  if (power.autoPowerOff > 0) p.powerWatch.Start(power.autoPowerOff, power.autoPowerOffWait);

  p.flags.hostRunning = 1;
  p.hostThread = WorkerThread::Start([&p] {
    RunRfcommHost(p.host);
    return 0u;
  });
}

void TavrelDaemon::RecordLastLink(const std::string& path) { parts_->lastLink.SetRecordPath(path); }

void TavrelDaemon::RestartNmeaOutput(const NmeaSettings& n) {
  Parts& p = *parts_;
  p.receive.nmea.StopWriters();
  p.receive.nmea.StartWriters({n.nmeaSendComm1, n.nmeaSendComm2, n.nmeaTcpPort, n.nmeaUdpPort});
}

bool TavrelDaemon::Stop() {
  Parts& p = *parts_;
  bool clean = p.powerWatch.Stop();
  p.flags.powerWatchRunning = 0;
  p.flags.hostRunning = 0;
  if (p.hostThread) {
    clean = StopWorkerThread(*p.hostThread, p.ticks.ToMs(HostStopTicks)) && clean;
    p.hostThread.reset();
  }
  if (p.started) p.receive.nmea.ClosePorts();
  p.started = false;
  return clean;
}

}  // namespace tavrel
