#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/SharedFlags.h"
#include "base/StatusPanel.h"
#include "base/Ticks.h"
#include "base/WorkerThread.h"
#include "bluetooth/HostTransport.h"
#include "bluetooth/KeepAwake.h"
#include "diag/SupportLog.h"
#include "input/KeyInjector.h"
#include "input/TouchInjector.h"
#include "linux/RetriedInput.h"
#include "power/PowerWatch.h"
#include "settings/AppConfig.h"
#include "settings/SettingsStore.h"
#include "vehicle/NmeaWriter.h"

namespace tavrel {

// The operating system as tavreld uses it. The program passes the real parts; nothing here is
// optional.
struct DaemonSystem {
  std::unique_ptr<KeyOutput> keys;
  std::unique_ptr<TouchOutput> touch;
  std::unique_ptr<MonitorLookup> touchArea;
  std::unique_ptr<SerialPortDriver> serialPorts;
  std::unique_ptr<UtcClock> clock;
  std::unique_ptr<HostTransport> transport;
  // Held by the host thread from a link's start to its end.
  std::unique_ptr<KeepAwake> awake;
  std::unique_ptr<MonitorList> monitors;
  std::unique_ptr<PowerActions> powerActions;
  // Gives keys and touch their uinput devices once /dev/uinput can be opened.
  std::unique_ptr<RetriedInput> input;
};

// tavreld's link side and power watch, brought up and down in the order of the Windows main
// dialog: key chords, NMEA output, power watch, and the host thread last, because it may start
// a link at once; the stop in the reverse order, the NMEA ports only once the host thread (and
// with it the connection worker) has ended.
class TavrelDaemon {
 public:
  // The bounded wait for the host thread to end, in ticks.
  static constexpr int HostStopTicks = 5;

  // portNotice, when given, gets the NMEA ports that are missing ("" once none is).
  TavrelDaemon(DaemonSystem system, SharedFlags& flags, const Ticks& ticks, StatusPanel& status, SupportLog* log,
               std::function<void(const std::string&)> portNotice = {});
  ~TavrelDaemon();
  TavrelDaemon(const TavrelDaemon&) = delete;
  TavrelDaemon& operator=(const TavrelDaemon&) = delete;

  // Where each link's figures go for the check's `link` item (empty: nowhere); before Start.
  void RecordLastLink(const std::string& path);
  void Start(SettingsStore& settings);
  // Changed settings: every NMEA writer stops and the outputs start again with these.
  void RestartNmeaOutput(const NmeaSettings& settings);
  // True when every thread ended by itself within its bound.
  bool Stop();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tavrel
