#include "app/LinkWiring_win32.h"

#include <optional>

#include "bluetooth/ConnectionWorkerStarter.h"
#include "bluetooth/HeadsetService.h"
#include "bluetooth/HostTransport.h"
#include "bluetooth/KeepAwake.h"
#include "bluetooth/RfcommHost.h"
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

}  // namespace

struct LinkWiring::Parts {
  Parts(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, std::uint16_t linkTcpPort, bool btAuthenticate,
        SupportLog* log)
      : flags(flags),
        ticks(ticks),
        status(status),
        log(log),
        receive(*keyOutput, *touchOutput, *monitors, *serialPorts, *clock, status),
        linkContext{flags, status, ticks, receive.handlers, receive.assembler},
        transport(linkTcpPort ? CreateLoopbackTransport(linkTcpPort) : CreateBluetoothTransport(btAuthenticate)),
        handsFree(*serviceControl, status, ticks, flags.hostRunning, log),
        host{
            flags, status,         ticks, *transport, handsFree, ConnectionWorkerStarter(linkContext), Diagnostics(log),
            log,   keepAwake.get()} {}

  SharedFlags& flags;
  const Ticks& ticks;
  StatusPanel& status;
  SupportLog* log;

  std::unique_ptr<KeyOutput> keyOutput = LogKeyResults(CreateKeyOutput(), log);
  std::unique_ptr<TouchOutput> touchOutput = LogTouchResults(CreateTouchOutput(), log);
  std::unique_ptr<MonitorLookup> monitors = CreateMonitorLookup();
  std::unique_ptr<SerialPortDriver> serialPorts = CreateSerialPortDriver();
  std::unique_ptr<UtcClock> clock = CreateUtcClock();
  std::unique_ptr<ServiceControl> serviceControl = CreateServiceControl();
  std::unique_ptr<KeepAwake> keepAwake = CreateKeepAwake();

  ReceivePath receive;
  LinkContext linkContext;
  std::unique_ptr<HostTransport> transport;
  HeadsetService handsFree;
  HostEnvironment host;
};

LinkWiring::LinkWiring(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, HWND window,
                       std::uint16_t linkTcpPort, bool btAuthenticate, SupportLog* log)
    : parts_(std::make_unique<Parts>(flags, ticks, status, linkTcpPort, btAuthenticate, log)),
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
  if (parts_->receive.touch.FollowDisplays()) LogTouchTarget("displays changed");
}

void LinkWiring::LogTouchTarget(const char* why) {
  const TouchInjector& touch = parts_->receive.touch;
  WriteLogLine(log_, "touch target (%s): %s %d,%d %dx%d", why,
               touch.TargetDevice().empty() ? "no monitor" : touch.TargetDevice().c_str(), touch.TargetLeft(),
               touch.TargetTop(), touch.TargetWidth(), touch.TargetHeight());
}

void LinkWiring::InitNmeaOutput(const NmeaSettings& s) {
  parts_->receive.nmea.InitNmeaOutput(parts_->receive.fix, s.nmeaSendComm1, s.nmeaSendComm2, s.positionRenewInterval,
                                      s.degreeRenewInterval, s.nsVectorAdjust, s.ewVectorAdjust);
}

void LinkWiring::CloseNmeaPorts() { parts_->receive.nmea.ClosePorts(); }

void LinkWiring::SetKeyChords(std::uint32_t menuChordCode, std::uint32_t backChordCode) {
  parts_->receive.keys.SetChordCodes(menuChordCode, backChordCode);
  WriteLogLine(log_, "settings: key chords %08X %08X", menuChordCode, backChordCode);
}

// The one place where the NMEA output would be stopped and set up again with new settings.
// Today's writer cannot: once closed it stays closed, and the fix it resets is the connection
// worker's. So the new ports and intervals wait for the next start.
bool LinkWiring::RestartNmeaOutput(const NmeaSettings&) { return false; }

std::unique_ptr<WorkerThread> LinkWiring::StartHostThread() {
  return WorkerThread::Start([this] {
    RunRfcommHost(parts_->host);
    return 0u;
  });
}

}  // namespace tavrel
