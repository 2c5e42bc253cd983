#include <cstdio>
#include <string>
#include <systemd/sd-daemon.h>

#include "linux/ServiceStatus.h"

namespace tavrel {
namespace {

class SystemdNotifier final : public ServiceNotifier {
 public:
  void Notify(std::string_view state) override { sd_notify(0, std::string(state).c_str()); }
  void PrintLine(std::string_view line) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
  }
};

}  // namespace

std::unique_ptr<ServiceNotifier> CreateSystemdNotifier() { return std::make_unique<SystemdNotifier>(); }

}  // namespace tavrel
