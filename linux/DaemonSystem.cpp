#include "linux/DaemonSystem.h"

#include <cstdio>

#include "base/Texts.h"
#include "bluetooth/BluezTransport.h"
#include "input/Uinput.h"
#include "power/SystemPower.h"

namespace tavrel {
namespace {

// The uinput devices, both or neither: touch without keys (or keys without touch) would leave
// the car unit half working without saying so. The touch device's resolution is the car
// unit's screen as its EDID gives it, read at each try: the screen may be plugged in later.
InputDevices MakeInput(std::string& error, SupportLog* log) {
  std::unique_ptr<UinputSystem> uinput = CreateUinputSystem();
  int widthMm = DefaultTouchWidthMm, heightMm = DefaultTouchHeightMm;
  bool sized = CarUnitScreenSize(SysfsRoot(), widthMm, heightMm);
  InputDevices made;
  made.touch = CreateUinputTouchOutput(*uinput, error, widthMm, heightMm);
  if (made.touch) {
    made.keys = CreateUinputKeyOutput(*uinput, error, [log](std::uint16_t virtualKey) {
      std::fprintf(stderr, "tavreld: key code 0x%02X has no Linux key; nothing sent\n", virtualKey);
      WriteLogLine(log, "input: key code 0x%02X has no Linux key; nothing sent", virtualKey);
    });
  }
  if (!made.touch || !made.keys) return {};
  WriteLogLine(log, "input: uinput devices made, the touch screen %d x %d mm (%s)", widthMm, heightMm,
               sized ? "the car unit's EDID" : "no size from the car unit: a 7-inch panel");
  return made;
}

}  // namespace

DaemonSystem CreateDaemonSystem(const DaemonChoices& choices, ServiceStatusPanel& panel, StatusPanel& status,
                                const Ticks& ticks, SupportLog* log, const DaemonFactories& factories) {
  DaemonSystem system;
  InputMaker makeInput =
      factories.input ? factories.input : [log](std::string& error) { return MakeInput(error, log); };
  system.input = std::make_unique<RetriedInput>(std::move(makeInput), ticks,
                                                [&panel, log, said = std::string()](const std::string& notice) mutable {
                                                  panel.SetNotice(notice);
                                                  if (!notice.empty() && said.empty())
                                                    WriteLogLine(log, "%s", notice.c_str());
                                                  if (notice.empty() && !said.empty())
                                                    panel.Note(Text(TextId::DaemonInputAvailable));
                                                  said = notice;
                                                });
  system.touch = system.input->Touch();
  system.keys = system.input->Keys();
  system.touchArea = CreateCarUnitTouchArea();
  system.serialPorts = CreateSerialPortDriver();
  system.clock = CreateUtcClock();
  system.transport =
      choices.linkTcpPort
          ? CreateLoopbackTransport(choices.linkTcpPort)
          : CreateBluezTransport(choices.rfcommChannel, choices.btAuthenticate, status,
                                 [log](const std::string& line) { WriteLogLine(log, "host: %s", line.c_str()); });
  system.awake = CreateLogindInhibitor([log](const std::string& line) { WriteLogLine(log, "%s", line.c_str()); });
  system.monitors = CreateDrmMonitorList(SysfsRoot());
  system.powerActions = CreateLogindPowerActions();
  return system;
}

}  // namespace tavrel
