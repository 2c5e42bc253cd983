#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "bluetooth/KeepAwake.h"

namespace tavrel {
namespace {

constexpr std::uint64_t CallTimeoutUsec = 5000000;
// The portal's flags: 4 suspending the session, 8 the session being marked idle.
constexpr std::uint32_t PortalSuspendAndIdle = 4 | 8;
constexpr const char* Why = "car unit linked";

class LogindInhibitor final : public KeepAwake {
 public:
  LogindInhibitor(std::function<void(const std::string&)> note, bool sessionToo)
      : note_(std::move(note)), sessionToo_(sessionToo) {}
  ~LogindInhibitor() override { Release(); }

  bool Hold() override {
    Release();
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) >= 0) {
      sd_bus_set_method_call_timeout(bus, CallTimeoutUsec);
      sleep_ = Inhibit(bus, "sleep");
      idle_ = Inhibit(bus, "idle");
      sd_bus_flush_close_unref(bus);
    }
    if (!sessionToo_) return sleep_ >= 0;
    HoldPortal();
    if (sleep_ < 0 && idle_ < 0 && portal_.empty()) return false;
    return true;
  }

  void Release() override {
    for (int* fd : {&sleep_, &idle_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    if (session_ && !portal_.empty()) {
      sd_bus_error error = SD_BUS_ERROR_NULL;
      sd_bus_call_method(session_, "org.freedesktop.portal.Desktop", portal_.c_str(), "org.freedesktop.portal.Request",
                         "Close", &error, nullptr, "");
      sd_bus_error_free(&error);
    }
    portal_.clear();
    // The portal also ends what a caller holds once its connection goes: closed after the Close.
    if (session_) sd_bus_flush_close_unref(session_);
    session_ = nullptr;
  }

  std::string HeldText() const override {
    std::string what = sleep_ >= 0 && idle_ >= 0 ? "suspend and idle"
                       : sleep_ >= 0             ? "suspend"
                       : idle_ >= 0              ? "idle"
                                                 : "";
    std::string text = "link: " + (what.empty() ? std::string("suspend and idle") : what) + " inhibited (";
    if (!what.empty()) text += "logind";
    if (!what.empty() && !portal_.empty()) text += " and ";
    if (!portal_.empty()) text += "the desktop session's portal";
    text += ")";
    if (sleep_ < 0 || idle_ < 0)
      text += std::string("; logind refused ") + (sleep_ < 0 && idle_ < 0 ? "both" : sleep_ < 0 ? "suspend" : "idle");
    return text;
  }

  const char* RefusedText() const override {
    return "link: no inhibitor from logind (org.freedesktop.login1) or the desktop session: the PC may sleep during "
           "the drive";
  }

 private:
  // One block inhibitor; its descriptor, -1 when refused.
  static int Inhibit(sd_bus* bus, const char* what) {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int fd = -1, held = -1;
    if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "Inhibit", &error, &reply, "ssss", what, "Tavrel", Why, "block") >= 0 &&
        sd_bus_message_read(reply, "h", &fd) >= 0) {
      // The reply owns its descriptor: the inhibitor lasts as long as this copy.
      held = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return held;
  }

  void HoldPortal() {
    std::string missing;
    if (sd_bus_open_user(&session_) < 0) {
      session_ = nullptr;
      missing = "no session bus";
    } else {
      sd_bus_set_method_call_timeout(session_, CallTimeoutUsec);
      sd_bus_message* reply = nullptr;
      sd_bus_error error = SD_BUS_ERROR_NULL;
      const char* handle = nullptr;
      if (sd_bus_call_method(session_, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                             "org.freedesktop.portal.Inhibit", "Inhibit", &error, &reply, "sua{sv}", "",
                             PortalSuspendAndIdle, 1, "reason", "s", Why) >= 0 &&
          sd_bus_message_read(reply, "o", &handle) >= 0 && handle) {
        portal_ = handle;
      } else {
        missing = std::string("the session offers no org.freedesktop.portal.Inhibit (") +
                  (error.message ? error.message : "no answer") + ")";
        sd_bus_flush_close_unref(session_);
        session_ = nullptr;
      }
      sd_bus_error_free(&error);
      sd_bus_message_unref(reply);
    }
    if (!missing.empty() && !portalNoted_ && note_) {
      note_("link: " + missing + "; the desktop's own suspend and idle are not inhibited (said once)");
    }
    portalNoted_ = portalNoted_ || !missing.empty();
  }

  std::function<void(const std::string&)> note_;
  int sleep_ = -1;
  int idle_ = -1;
  sd_bus* session_ = nullptr;  // connected while the portal's inhibitor is held
  std::string portal_;         // the portal's request handle
  bool portalNoted_ = false;
  const bool sessionToo_;
};

}  // namespace

std::unique_ptr<KeepAwake> CreateLogindInhibitor(std::function<void(const std::string&)> note) {
  return std::make_unique<LogindInhibitor>(std::move(note), true);
}

std::unique_ptr<KeepAwake> CreateLogindOnlyInhibitor() { return std::make_unique<LogindInhibitor>(nullptr, false); }

}  // namespace tavrel
