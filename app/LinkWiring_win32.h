#pragma once
// The program's link side as the main dialog sets it up: the records, the injectors, the NMEA
// output, the command handlers and the host thread with its transport. Windows only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "app/MainDialogLifecycle.h"
#include "app/TouchCheck.h"
#include "base/SharedFlags.h"
#include "base/StatusPanel.h"
#include "base/Ticks.h"
#include "bluetooth/HostTransport.h"
#include "bluetooth/KeepAwake.h"
#include "diag/SupportLog.h"
#include "input/TouchInjector.h"

namespace tavrel {

// What the link side is made of where it meets Windows: the program's own parts unless a test
// puts stand-ins in, and reads what the wiring gave them.
struct LinkFactories {
  std::function<std::unique_ptr<HostTransport>(bool authenticate)> bluetoothTransport = [](bool authenticate) {
    return CreateBluetoothTransport(authenticate);
  };
  std::function<std::unique_ptr<HostTransport>(std::uint16_t port)> loopbackTransport = CreateLoopbackTransport;
  std::function<std::unique_ptr<KeepAwake>()> keepAwake = CreateKeepAwake;
  std::function<std::unique_ptr<TouchOutput>()> touchOutput = CreateTouchOutput;
};

class LinkWiring final : public LinkPart, public TouchCheckLink {
 public:
  // window: the main dialog, whose monitor is the touch target. linkTcpPort 0: the car unit
  // over Bluetooth, authenticated unless btAuthenticate is false; otherwise loopback TCP on
  // that port. log: the support log, or nullptr.
  LinkWiring(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, HWND window, std::uint16_t linkTcpPort,
             bool btAuthenticate, SupportLog* log, const LinkFactories& factories = {});
  ~LinkWiring() override;
  LinkWiring(const LinkWiring&) = delete;
  LinkWiring& operator=(const LinkWiring&) = delete;

  void InitInputInjection(std::uint32_t menuChordCode, std::uint32_t backChordCode) override;
  // The displays changed (WM_DISPLAYCHANGE, a resume): the touch target follows its monitor.
  void RetakeTouchTarget();
  void InitNmeaOutput(const NmeaSettings& settings) override;
  void CloseNmeaPorts() override;
  void SetKeyChords(std::uint32_t menuChordCode, std::uint32_t backChordCode) override;
  // Changed ports or TCP feed (the settings window): every NMEA writer stops, closing its port,
  // and the outputs start again with these. The decoder settings and the fix are left as they
  // are. User-interface thread only; true once restarted.
  bool RestartNmeaOutput(const NmeaSettings& settings) override;
  void SetDeadReckoning(const NmeaSettings& settings) override;
  // The NMEA ports the writers hold but found missing or failed, for the check inside this copy
  // (which must not open them); any thread.
  std::vector<std::string> MissingNmeaPorts();
  std::unique_ptr<WorkerThread> StartHostThread() override;
  // Where each link's figures go for the check's `link` item (empty: nowhere); before the host
  // thread starts.
  void RecordLastLink(const std::string& path);

  // The touch check. User-interface thread.
  TouchTarget TouchTargetInUse() override;
  void SetTouchWatch(TouchWatch* watch) override;
  const Ticks& CheckTicks() override;

 private:
  struct Parts;
  void LogTouchTarget(const char* why);

  std::unique_ptr<Parts> parts_;
  HWND window_;
  SupportLog* log_;
};

}  // namespace tavrel
