#pragma once
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/SharedFlags.h"
#include "base/StatusPanel.h"

namespace tavrel {

// Where a service's status goes: the service manager (sd_notify) and the journal (standard
// error).
class ServiceNotifier {
 public:
  virtual ~ServiceNotifier() = default;
  // One notification, "KEY=value" lines as sd_notify takes them.
  virtual void Notify(std::string_view state) = 0;
  virtual void PrintLine(std::string_view line) = 0;
};

// sd_notify (a no-op without NOTIFY_SOCKET) and standard error.
std::unique_ptr<ServiceNotifier> CreateSystemdNotifier();

// The three status lines of the Windows window, for a service without one: each change goes
// to standard error, and the three, joined with " | ", to the service manager as STATUS=.
// READY=1 goes once, when the program has started its parts (SetReady): whether a car unit is
// paired, bluetoothd runs or an adapter exists shows in STATUS=, never in a start that systemd
// would time out. The detail text belongs to the window and is dropped. There is no resume button to press: when
// the host gives up waiting it starts the wait again at once.
class ServiceStatusPanel final : public StatusPanel {
 public:
  ServiceStatusPanel(ServiceNotifier& notifier, SharedFlags& flags) : notifier_(notifier), flags_(flags) {}

  void SetText(StatusControl control, std::string_view text) override;
  void ShowResumeButton() override;
  bool IsWindowVisible() override { return false; }

  // A line of tavreld's own (the settings file, a stop), to standard error only.
  void Note(std::string_view line);
  // A lasting condition of tavreld's own (input unavailable): to standard error, and after the
  // three lines in every STATUS=; an empty one ends it.
  void SetNotice(std::string_view notice);
  // READY=1 with the status as it stands; once.
  void SetReady();
  // The NMEA ports that are missing (tried again every 10 s), after the notice; "" for none.
  void SetPortNotice(std::string_view notice);
  bool Ready() const;

 private:
  ServiceNotifier& notifier_;
  SharedFlags& flags_;
  mutable std::mutex mutex_;
  void SendStatus(std::string state);

  void SetLine(std::size_t index, std::string_view text);

  std::array<std::string, 5> lines_;  // the three status lines, the notice, the port notice
  bool ready_ = false;
};

}  // namespace tavrel
