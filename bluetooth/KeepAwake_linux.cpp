#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "bluetooth/KeepAwake.h"

namespace tavrel {
namespace {

constexpr std::uint64_t CallTimeoutUsec = 5000000;

class LogindInhibitor final : public KeepAwake {
 public:
  ~LogindInhibitor() override { Release(); }

  bool Hold() override {
    Release();
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return false;
    sd_bus_message* m = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int fd = -1;
    if (sd_bus_message_new_method_call(bus, &m, "org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Inhibit") >= 0 &&
        sd_bus_message_append(m, "ssss", "sleep:idle", "Tavrel", "car unit linked", "block") >= 0 &&
        sd_bus_call(bus, m, CallTimeoutUsec, &error, &reply) >= 0 && sd_bus_message_read(reply, "h", &fd) >= 0) {
      // The reply owns its descriptor: the inhibitor lasts as long as this copy.
      held_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    sd_bus_flush_close_unref(bus);
    return held_ >= 0;
  }

  void Release() override {
    if (held_ >= 0) ::close(held_);
    held_ = -1;
  }

  const char* RefusedText() const override {
    return "link: no inhibitor from logind (org.freedesktop.login1): the PC may sleep during the drive";
  }

 private:
  int held_ = -1;
};

}  // namespace

std::unique_ptr<KeepAwake> CreateLogindInhibitor() { return std::make_unique<LogindInhibitor>(); }

}  // namespace tavrel
