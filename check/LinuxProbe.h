#pragma once
// What tavreld's check looks at besides the program's own seams: bluetoothd's objects, a
// device's access rights and the user unit. Each look only reads: no device is opened.
#include <memory>
#include <string>

#include "bluetooth/BluezTransport.h"

namespace tavrel {

enum class PathAccess { Missing, Denied, Writable };

class LinuxProbe {
 public:
  virtual ~LinuxProbe() = default;
  virtual BluezObjects Bluez() = 0;
  // Whether this user may write path (access(2): the rights, not an open).
  virtual PathAccess Access(const std::string& path) = 0;
  // tavreld.service enabled for this user (its own or the system-wide wants link).
  virtual bool UnitEnabled() = 0;
  // logind starts this user's services at boot, without a login.
  virtual bool Lingers() = 0;
};

// bluetoothd over the system bus ($DBUS_SYSTEM_BUS_ADDRESS), access(2), the unit's links under
// $XDG_CONFIG_HOME (else ~/.config) and /etc/systemd/user, /var/lib/systemd/linger. Linux only.
std::unique_ptr<LinuxProbe> CreateLinuxProbe();

}  // namespace tavrel
