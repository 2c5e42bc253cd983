#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "check/LinuxProbe.h"

namespace tavrel {
namespace {

// The name itself: a unit's wants link counts whether or not its target can be read.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

class SystemLinuxProbe final : public LinuxProbe {
 public:
  BluezObjects Bluez() override { return ListBluezObjects(); }

  PathAccess Access(const std::string& path) override {
    if (::access(path.c_str(), W_OK) == 0) return PathAccess::Writable;
    return errno == ENOENT || errno == ENOTDIR ? PathAccess::Missing : PathAccess::Denied;
  }

  bool UnitEnabled() override {
    // systemctl --user enable links the unit into the user's configuration; a system-wide
    // systemctl --global enable into /etc.
    const char* wants = "/systemd/user/default.target.wants/tavreld.service";
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
      config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
      config = std::string(home) + "/.config";
    }
    return (!config.empty() && Exists(config + wants)) || Exists(std::string("/etc") + wants);
  }

  bool Lingers() override {
    const passwd* user = ::getpwuid(::getuid());
    return user && Exists(std::string("/var/lib/systemd/linger/") + user->pw_name);
  }
};

}  // namespace

std::unique_ptr<LinuxProbe> CreateLinuxProbe() { return std::make_unique<SystemLinuxProbe>(); }

}  // namespace tavrel
