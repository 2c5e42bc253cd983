#include "app/LinkWiring_win32.h"

#include "app/CommandHandlers.h"
#include "bluetooth/HeadsetService.h"
#include "bluetooth/HostTransport.h"
#include "bluetooth/RfcommHost.h"
#include "input/KeyInjector.h"
#include "input/TouchInjector.h"
#include "link/ConnectionWorker.h"
#include "link/FrameAssembler.h"
#include "vehicle/NmeaWriter.h"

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
  Parts(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, std::uint16_t linkTcpPort, SupportLog* log)
      : flags(flags), ticks(ticks), status(status),
        keys(*keyOutput, buttons),
        touch(*touchOutput, *monitors, keys, touchReport),
        nmea(*serialPorts, *clock),
        handlers(fix, nmea, touch, keys, buttons, touchReport, status),
        linkContext{flags, status, ticks, handlers, assembler},
        transport(linkTcpPort ? CreateLoopbackTransport(linkTcpPort) : CreateBluetoothTransport()),
        handsFree(*serviceControl, status, ticks, flags.hostRunning, log),
        host{flags, status, ticks, *transport, handsFree, ConnectionWorkerStarter(linkContext), Diagnostics(log), log} {}

  SharedFlags& flags;
  const Ticks& ticks;
  StatusPanel& status;

  // The records the handlers keep; never reset while the program runs.
  VehicleFix fix;
  TouchReport touchReport;
  ButtonState buttons;
  FrameAssembler assembler;

  std::unique_ptr<KeyOutput> keyOutput = CreateKeyOutput();
  std::unique_ptr<TouchOutput> touchOutput = CreateTouchOutput();
  std::unique_ptr<MonitorLookup> monitors = CreateMonitorLookup();
  std::unique_ptr<SerialPortDriver> serialPorts = CreateSerialPortDriver();
  std::unique_ptr<UtcClock> clock = CreateSystemUtcClock();
  std::unique_ptr<ServiceControl> serviceControl = CreateServiceControl();

  KeyInjector keys;
  TouchInjector touch;
  NmeaWriter nmea;
  CommandHandlers handlers;
  LinkContext linkContext;
  std::unique_ptr<HostTransport> transport;
  HeadsetService handsFree;
  HostEnvironment host;
};

LinkWiring::LinkWiring(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, HWND window,
                       std::uint16_t linkTcpPort, SupportLog* log)
    : parts_(std::make_unique<Parts>(flags, ticks, status, linkTcpPort, log)), window_(window) {}

LinkWiring::~LinkWiring() = default;

void LinkWiring::InitInputInjection(std::uint32_t menuChordCode, std::uint32_t backChordCode) {
  parts_->touch.InitInputInjection(window_, menuChordCode, backChordCode);
}

void LinkWiring::InitNmeaOutput(const NmeaSettings& s) {
  parts_->nmea.InitNmeaOutput(parts_->fix, s.nmeaSendComm1, s.nmeaSendComm2, s.positionRenewInterval,
                              s.degreeRenewInterval, s.nsVectorAdjust, s.ewVectorAdjust);
}

void LinkWiring::CloseNmeaPorts() { parts_->nmea.ClosePorts(); }

std::unique_ptr<WorkerThread> LinkWiring::StartHostThread() {
  return WorkerThread::Start([this] {
    RunRfcommHost(parts_->host);
    return 0u;
  });
}

}  // namespace tavrel
