#pragma once
// The program's link side as the main dialog sets it up: the records, the injectors, the NMEA
// output, the command handlers and the host thread with its transport. One for the process.
// Windows only.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "app/AppConfig.h"
#include "link/SharedFlags.h"
#include "link/StatusPanel.h"
#include "link/Ticks.h"
#include "link/WorkerThread.h"

namespace tavrel {

class LinkParts {
 public:
  // linkTcpPort 0: the car unit over Bluetooth; otherwise loopback TCP on that port.
  LinkParts(SharedFlags& flags, const Ticks& ticks, StatusPanel& status, std::uint16_t linkTcpPort);
  ~LinkParts();
  LinkParts(const LinkParts&) = delete;
  LinkParts& operator=(const LinkParts&) = delete;

  // The touch target is the monitor that holds the dialog now.
  void InitInputInjection(HWND dialog, std::uint32_t menuChordCode, std::uint32_t backChordCode);
  void InitNmeaOutput(const NmeaSettings& settings);
  void CloseNmeaPorts();
  // RunRfcommHost on a thread of its own; hostRunning must be 1.
  std::unique_ptr<WorkerThread> StartHostThread();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts;
};

}  // namespace tavrel
