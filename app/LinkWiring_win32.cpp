#include "app/LinkWiring_win32.h"

#include <optional>

#include "bluetooth/HeadsetService.h"
#include "bluetooth/HostTransport.h"
#include "bluetooth/KeepAwake.h"
#include "bluetooth/RfcommHost.h"
#include "check/CheckProbe.h"
#include "check/LastLink.h"
#include "input/InjectionLog.h"
#include "link/ConnectionWorker.h"
#include "receive/ReceivePath.h"

namespace tavrel {
namespace {

// The host's diagnostic lines: on standard output, and in the support log when there is one.
std::function<void(const std::string&)> Diagnostics(SupportLog* log) {
  return [log](const std::string& line) {
    PrintDiagnostic(line);
    WriteLogLine(log, "host: %s", line.c_str());
  };
}

// The NMEA writers' lines (ports missing, failing, back again; counters) in the support log.
NmeaLog NmeaLines(SupportLog* log) {
  return [log](const std::string& line) { WriteLogLine(log, "%s", line.c_str()); };
}

// The connection worker, and when its link ends the NMEA ports' counters and the link's figures
// in the support log, the figures in the last link's record too.
WorkerStarter CountingWorkerStarter(LinkContext& context, NmeaWriter& nmea, LastLinkRecorder& lastLink) {
  return [&context, &nmea, &lastLink](SocketHandle connection) {
    return WorkerThread::Start([connection, &context, &nmea, &lastLink] {
      lastLink.Begin();
      const unsigned result = ConnectionWorker(connection, context);
      nmea.LogCounters();
      lastLink.End();
      return result;
    });
  };
}

// The transport, and in the support log what it was made with: the authentication as the
// transport has it, not as the settings file says.
std::unique_ptr<HostTransport> MakeTransport(std::uint16_t linkTcpPort, bool btAuthenticate, SupportLog* log,
                                             const LinkFactories& factories) {
  if (linkTcpPort) {
    WriteLogLine(log, "host: transport loopback TCP port %u", static_cast<unsigned>(linkTcpPort));
    return factories.loopbackTransport(linkTcpPort);
  }
  WriteLogLine(log, "host: transport Bluetooth, authentication %s", btAuthenticate ? "on" : "off");
  return factories.bluetoothTransport(btAuthenticate);
}

}  // namespace

struct LinkWiring::Parts {
  Parts(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, std::uint16_t linkTcpPort, bool btAuthenticate,
        SupportLog* log, const LinkFactories& factories)
      : flags(flags),
        ticks(ticks),
        status(status),
        log(log),
        touchOutput(LogTouchResults(factories.touchOutput(), log)),
        receive(*keyOutput, *touchOutput, *monitors, *serialPorts, *clock, status, ticks, NmeaLines(log)),
        linkContext{flags, status, ticks, receive.handlers, receive.assembler},
        transport(MakeTransport(linkTcpPort, btAuthenticate, log, factories)),
        keepAwake(factories.keepAwake()),
        handsFree(*serviceControl, status, ticks, flags.hostRunning, log),
        host{flags,
             status,
             ticks,
             *transport,
             handsFree,
             CountingWorkerStarter(linkContext, receive.nmea, lastLink),
             Diagnostics(log),
             log,
             keepAwake.get()} {}

  SharedFlags& flags;
  const Ticks& ticks;
  StatusPanel& status;
  SupportLog* log;

  std::unique_ptr<KeyOutput> keyOutput = LogKeyResults(CreateKeyOutput(), log);
  std::unique_ptr<TouchOutput> touchOutput;
  std::unique_ptr<MonitorLookup> monitors = CreateMonitorLookup();
  std::unique_ptr<SerialPortDriver> serialPorts = CreateSerialPortDriver();
  std::unique_ptr<UtcClock> clock = CreateUtcClock();
  std::unique_ptr<ServiceControl> serviceControl = CreateServiceControl();

  ReceivePath receive;
  std::unique_ptr<LogClock> logClock = CreateLogClock();
  std::unique_ptr<SettingsFileSteps> files = CreateSettingsFileSteps();
  LastLinkRecorder lastLink{receive.latency, *logClock, *files, log};
  LinkContext linkContext;
  std::unique_ptr<HostTransport> transport;
  std::unique_ptr<KeepAwake> keepAwake;
  HeadsetService handsFree;
  HostEnvironment host;
};

LinkWiring::LinkWiring(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, HWND window,
                       std::uint16_t linkTcpPort, bool btAuthenticate, SupportLog* log, const LinkFactories& factories)
    : parts_(std::make_unique<Parts>(flags, ticks, status, linkTcpPort, btAuthenticate, log, factories)),
      window_(window),
      log_(log) {}

LinkWiring::~LinkWiring() = default;

void LinkWiring::InitInputInjection(std::uint32_t menuChordCode, std::uint32_t backChordCode) {
  // The window stands at its saved position now, whether or not a monitor shows it.
  RECT placed = {};
  std::optional<ScreenPoint> position;
  if (::GetWindowRect(window_, &placed)) position = ScreenPoint{placed.left, placed.top};
  parts_->receive.touch.InitInputInjection(window_, menuChordCode, backChordCode, position);
  LogTouchTarget("start");
}

void LinkWiring::RetakeTouchTarget() {
  LogTouchTarget(parts_->receive.touch.FollowDisplays() ? "displays changed" : "displays changed, same target");
}

void LinkWiring::LogTouchTarget(const char* why) {
  const TouchInjector& touch = parts_->receive.touch;
  WriteLogLine(log_, "touch target (%s): %s %d,%d %dx%d", why,
               touch.TargetDevice().empty() ? "no monitor" : touch.TargetDevice().c_str(), touch.TargetLeft(),
               touch.TargetTop(), touch.TargetWidth(), touch.TargetHeight());
}

void LinkWiring::InitNmeaOutput(const NmeaSettings& s) {
  parts_->receive.nmea.InitNmeaOutput(parts_->receive.fix, s.nmeaSendComm1, s.nmeaSendComm2, s.positionRenewInterval,
                                      s.degreeRenewInterval, s.nsVectorAdjust, s.ewVectorAdjust, s.nmeaTcpPort,
                                      s.nmeaUdpPort);
}

bool LinkWiring::RestartNmeaOutput(const NmeaSettings& s) {
  parts_->receive.nmea.StopWriters();
  parts_->receive.nmea.StartWriters({s.nmeaSendComm1, s.nmeaSendComm2, s.nmeaTcpPort, s.nmeaUdpPort});
  return true;
}

void LinkWiring::SetDeadReckoning(const NmeaSettings& s) {
  parts_->receive.nmea.SetDeadReckoning(s.positionRenewInterval, s.degreeRenewInterval, s.nsVectorAdjust,
                                        s.ewVectorAdjust);
  WriteLogLine(log_, "settings: dead reckoning %d %d %g %g", s.positionRenewInterval, s.degreeRenewInterval,
               s.nsVectorAdjust, s.ewVectorAdjust);
}

TouchTarget LinkWiring::TouchTargetInUse() {
  const TouchInjector& touch = parts_->receive.touch;
  TouchTarget target;
  target.rect = {touch.TargetLeft(), touch.TargetTop(), touch.TargetLeft() + touch.TargetWidth(),
                 touch.TargetTop() + touch.TargetHeight()};
  target.device = touch.TargetDevice();
  target.scalePercent = CreateCheckProbe()->ScalePercent(target.rect);
  return target;
}

void LinkWiring::SetTouchWatch(TouchWatch* watch) { parts_->receive.touch.SetWatch(watch); }

const Ticks& LinkWiring::CheckTicks() { return parts_->ticks; }

std::vector<std::string> LinkWiring::MissingNmeaPorts() { return parts_->receive.nmea.MissingPorts(); }

void LinkWiring::RecordLastLink(const std::string& path) { parts_->lastLink.SetRecordPath(path); }

void LinkWiring::CloseNmeaPorts() { parts_->receive.nmea.ClosePorts(); }

void LinkWiring::SetKeyChords(std::uint32_t menuChordCode, std::uint32_t backChordCode) {
  parts_->receive.keys.SetChordCodes(menuChordCode, backChordCode);
  WriteLogLine(log_, "settings: key chords %08X %08X", menuChordCode, backChordCode);
}

std::unique_ptr<WorkerThread> LinkWiring::StartHostThread() {
  return WorkerThread::Start([this] {
    RunRfcommHost(parts_->host);
    return 0u;
  });
}

}  // namespace tavrel
