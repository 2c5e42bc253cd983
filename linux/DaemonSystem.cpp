#include "linux/DaemonSystem.h"

#include <cstdio>

#include "bluetooth/BluezTransport.h"
#include "input/Uinput.h"
#include "power/SystemPower.h"

namespace tavrel {
namespace {

class NoKeyOutput final : public KeyOutput {
 public:
  std::uintptr_t MessageExtraInfo() override { return 0; }
  bool SendKeys(const KeyEvent*, int) override { return false; }
};

class NoTouchOutput final : public TouchOutput {
 public:
  void Initialize() override {}
  bool Inject(int, const TouchContact (&)[2]) override { return false; }
};

// The uinput devices, or none at all: touch without keys (or keys without touch) would leave
// the car unit half working without saying so.
void CreateInput(DaemonSystem& system, ServiceStatusPanel& panel, SupportLog* log) {
  std::unique_ptr<UinputSystem> uinput = CreateUinputSystem();
  std::string error;
  system.touch = CreateUinputTouchOutput(*uinput, error);
  if (system.touch) {
    system.keys = CreateUinputKeyOutput(*uinput, error, [log](std::uint16_t virtualKey) {
      std::fprintf(stderr, "tavreld: key code 0x%02X has no Linux key; nothing sent\n", virtualKey);
      WriteLogLine(log, "input: key code 0x%02X has no Linux key; nothing sent", virtualKey);
    });
  }
  if (!system.touch || !system.keys) {
    system.touch = std::make_unique<NoTouchOutput>();
    system.keys = std::make_unique<NoKeyOutput>();
    panel.SetNotice("input unavailable (" + error + ")");
    WriteLogLine(log, "input unavailable: %s", error.c_str());
  }
}

}  // namespace

DaemonSystem CreateDaemonSystem(std::uint16_t linkTcpPort, int rfcommChannel, ServiceStatusPanel& panel,
                                StatusPanel& status, SharedFlags&, SupportLog* log) {
  DaemonSystem system;
  CreateInput(system, panel, log);
  system.touchArea = CreateCarUnitTouchArea();
  system.serialPorts = CreateSerialPortDriver();
  system.clock = CreateUtcClock();
  system.transport = linkTcpPort ? CreateLoopbackTransport(linkTcpPort)
                                 : CreateBluezTransport(rfcommChannel, status, [log](const std::string& line) {
                                     WriteLogLine(log, "host: %s", line.c_str());
                                   });
  system.monitors = CreateDrmMonitorList(SysfsRoot());
  system.powerActions = CreateLogindPowerActions();
  return system;
}

}  // namespace tavrel
