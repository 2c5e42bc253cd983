#include "app/LinkParts_win32.h"

#include "app/ReceivePath.h"
#include "bluetooth/HeadsetService.h"
#include "bluetooth/HostTransport.h"
#include "bluetooth/RfcommHost.h"
#include "link/ConnectionWorker.h"

namespace tavrel {

struct LinkParts::Parts {
  Parts(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, std::uint16_t linkTcpPort)
      : flags(flags), ticks(ticks), status(status),
        receive(*keyOutput, *touchOutput, *monitors, *serialPorts, *clock, status),
        linkContext{flags, status, ticks, receive.handlers, receive.assembler},
        transport(linkTcpPort ? CreateLoopbackTransport(linkTcpPort) : CreateBluetoothTransport()),
        handsFree(*serviceControl, status, ticks, flags.hostRunning),
        host{flags, status, ticks, *transport, handsFree, ConnectionWorkerStarter(linkContext), PrintDiagnostic} {}

  SharedFlags& flags;
  const Ticks& ticks;
  StatusPanel& status;

  std::unique_ptr<KeyOutput> keyOutput = CreateKeyOutput();
  std::unique_ptr<TouchOutput> touchOutput = CreateTouchOutput();
  std::unique_ptr<MonitorLookup> monitors = CreateMonitorLookup();
  std::unique_ptr<SerialPortDriver> serialPorts = CreateSerialPortDriver();
  std::unique_ptr<UtcClock> clock = CreateSystemUtcClock();
  std::unique_ptr<ServiceControl> serviceControl = CreateServiceControl();

  ReceivePath receive;
  LinkContext linkContext;
  std::unique_ptr<HostTransport> transport;
  HeadsetService handsFree;
  HostEnvironment host;
};

LinkParts::LinkParts(SharedFlags& flags, const Ticks& ticks, StatusPanel& status,
                     std::uint16_t linkTcpPort)
    : parts(std::make_unique<Parts>(flags, ticks, status, linkTcpPort)) {}

LinkParts::~LinkParts() = default;

void LinkParts::InitInputInjection(HWND dialog, std::uint32_t menuChordCode,
                                   std::uint32_t backChordCode) {
  parts->receive.touch.InitInputInjection(dialog, menuChordCode, backChordCode);
}

void LinkParts::InitNmeaOutput(const NmeaSettings& s) {
  parts->receive.nmea.InitNmeaOutput(parts->receive.fix, s.nmeaSendComm1, s.nmeaSendComm2, s.positionRenewInterval,
                             s.degreeRenewInterval, s.nsVectorAdjust, s.ewVectorAdjust);
}

void LinkParts::CloseNmeaPorts() { parts->receive.nmea.ClosePorts(); }

std::unique_ptr<WorkerThread> LinkParts::StartHostThread() {
  return WorkerThread::Start([this] {
    RunRfcommHost(parts->host);
    return 0u;
  });
}

}  // namespace tavrel
