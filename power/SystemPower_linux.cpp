#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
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

// Every connector directory (card<N>-<connector>; card<N> alone is the device) that is
// connected.
std::vector<std::string> ConnectedConnectors(const std::string& folder) {
  std::vector<std::string> connectors;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return connectors;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind("card", 0) != 0 || name.find('-') == std::string::npos) continue;
    std::string connector = folder + "/" + name;
    if (FirstLine(connector + "/status") == "connected") connectors.push_back(connector);
  }
  ::closedir(dir);
  std::sort(connectors.begin(), connectors.end());
  return connectors;
}

class DrmMonitorList final : public MonitorList {
 public:
  explicit DrmMonitorList(std::string root) : folder_(std::move(root) + "/class/drm") {}

  std::vector<MonitorRect> Monitors() override {
    std::vector<MonitorRect> monitors;
    for (const std::string& connector : ConnectedConnectors(folder_)) {
      MonitorRect monitor;
      if (ParseMode(FirstLine(connector + "/modes"), monitor)) monitors.push_back(monitor);
    }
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

bool EdidScreenSize(const std::vector<std::uint8_t>& edid, int& widthMm, int& heightMm) {
  static const std::uint8_t Header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  if (edid.size() < 128 || !std::equal(std::begin(Header), std::end(Header), edid.begin())) return false;
  // The first detailed timing descriptor (bytes 54-71; a pixel clock of 0 marks another kind of
  // descriptor) gives the image size in millimetres: bytes 66 and 67, their high nibbles in 68.
  if (edid[54] != 0 || edid[55] != 0) {
    const int width = edid[66] | (edid[68] & 0xF0) << 4;
    const int height = edid[67] | (edid[68] & 0x0F) << 8;
    if (width > 0 && height > 0) {
      widthMm = width;
      heightMm = height;
      return true;
    }
  }
  // Else bytes 21 and 22 in centimetres; either 0 means no size (an aspect ratio, or a
  // projector): nothing to go by.
  if (edid[21] == 0 || edid[22] == 0) return false;
  widthMm = edid[21] * 10;
  heightMm = edid[22] * 10;
  return true;
}

bool CarUnitScreenSize(const std::string& sysfsRoot, int& widthMm, int& heightMm) {
  for (const std::string& connector : ConnectedConnectors(sysfsRoot + "/class/drm")) {
    MonitorRect monitor;
    if (!ParseMode(FirstLine(connector + "/modes"), monitor) || !IsCarUnitMonitor(monitor)) continue;
    std::ifstream file(connector + "/edid", std::ios::binary);
    std::vector<std::uint8_t> edid((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (EdidScreenSize(edid, widthMm, heightMm)) return true;
  }
  return false;
}

std::unique_ptr<PowerActions> CreateLogindPowerActions() { return std::make_unique<LogindPowerActions>(); }

}  // namespace tavrel
