#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <systemd/sd-bus.h>

#include "power/SystemPower.h"

namespace tavrel {
namespace {

std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// "1280x720" (anything may follow the height, as in "720x480i"); false for any other text.
bool ParseMode(const std::string& mode, MonitorRect& monitor) {
  char* end = nullptr;
  long width = std::strtol(mode.c_str(), &end, 10);
  if (end == mode.c_str() || *end != 'x') return false;
  const char* heightText = end + 1;
  long height = std::strtol(heightText, &end, 10);
  if (end == heightText || width <= 0 || height <= 0 || width > 100000 || height > 100000) return false;
  monitor = MonitorRect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  return true;
}

class DrmMonitorList final : public MonitorList {
 public:
  explicit DrmMonitorList(std::string root) : folder_(std::move(root) + "/class/drm") {}

  std::vector<MonitorRect> Monitors() override {
    std::vector<MonitorRect> monitors;
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return monitors;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      // Connectors are card<N>-<connector>; card<N> alone is the device.
      if (name.rfind("card", 0) != 0 || name.find('-') == std::string::npos) continue;
      std::string connector = folder_ + "/" + name;
      if (FirstLine(connector + "/status") != "connected") continue;
      MonitorRect monitor;
      if (ParseMode(FirstLine(connector + "/modes"), monitor)) monitors.push_back(monitor);
    }
    ::closedir(dir);
    return monitors;
  }

 private:
  std::string folder_;
};

class LogindPowerActions final : public PowerActions {
 public:
  int ShutDownWindows() override { return Call("PowerOff") ? 1 : 0; }
  int SetSuspendState(bool hibernate) override { return Call(hibernate ? "Hibernate" : "Suspend") ? 1 : 0; }
  // logind's own answer (CanPowerOff and the like): "yes" only; "challenge" would need a
  // prompt that a service cannot answer.
  bool HasAction(int powerOffMode, std::string& why) override {
    if (powerOffMode < 1 || powerOffMode > 3) return true;
    const char* method = powerOffMode == 1 ? "CanPowerOff" : powerOffMode == 2 ? "CanHibernate" : "CanSuspend";
    std::string answer = Ask(method);
    if (answer == "yes") return true;
    why = std::string("logind answers ") + method + " with " + (answer.empty() ? "nothing" : "\"" + answer + "\"");
    return false;
  }

 private:
  static std::string Ask(const char* method) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return {};
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::string answer;
    if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           method, &error, &reply, "") >= 0) {
      const char* text = nullptr;
      if (sd_bus_message_read(reply, "s", &text) >= 0 && text) answer = text;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return answer;
  }
  static bool Call(const char* method) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", method, &error, nullptr, "b", 0);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return r >= 0;
  }
};

}  // namespace

std::unique_ptr<MonitorList> CreateDrmMonitorList(const std::string& sysfsRoot) {
  return std::make_unique<DrmMonitorList>(sysfsRoot);
}

std::string SysfsRoot() {
  const char* root = std::getenv("TAVREL_SYSFS_ROOT");
  return root && root[0] ? root : "/sys";
}

std::unique_ptr<PowerActions> CreateLogindPowerActions() { return std::make_unique<LogindPowerActions>(); }

}  // namespace tavrel
