#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/SharedFlags.h"
#include "base/Socket.h"
#include "base/StatusPanel.h"
#include "base/Ticks.h"
#include "base/WorkerThread.h"
#include "bluetooth/HeadsetService.h"
#include "bluetooth/HostTransport.h"
#include "bluetooth/KeepAwake.h"
#include "diag/SupportLog.h"

namespace tavrel {

// Starts the connection worker for an accepted socket (nullptr when no thread could be made).
using WorkerStarter = std::function<std::unique_ptr<WorkerThread>(SocketHandle connection)>;

// Everything the host thread works with. `status` is the dialog's status display: the host
// and the worker it starts write into the same panel.
struct HostEnvironment {
  SharedFlags& flags;
  StatusPanel& status;
  const Ticks& ticks;
  HostTransport& transport;
  HandsFreeControl& handsFree;
  WorkerStarter startWorker;
  // The diagnostic lines; nothing depends on them.
  std::function<void(const std::string& line)> diagnostic;
  // The support log, when there is one: each link's start and its end with the reason.
  SupportLog* log = nullptr;
  // Held while a link runs, when there is one.
  KeepAwake* awake = nullptr;
};

// The host thread's body: find the car unit, offer the service, wait for the car unit,
// run one link at a time, and offer the service again. A socket failure is followed by a
// rest and a new listening cycle; returns only when hostRunning is cleared. A resume of
// Windows (powerResumed) ends a wait, a pause or a rest at once for a fresh listening cycle:
// a listener from before a hibernation may stay deaf without ever failing. A pause also ends
// when the car unit's record turns connected: without a link its screen has no resume button.
void RunRfcommHost(HostEnvironment& env);

// Diagnostic lines to standard output, as the product prints them.
void PrintDiagnostic(const std::string& line);

}  // namespace tavrel
