#include "settings/SettingsLines.h"

#include <charconv>

namespace tavrel {
namespace {

// The shortest text that reads back as the same number ("1.025", not "1.025000").
std::string NumberText(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

std::vector<std::string> SettingsLines(const AppConfig& c) {
  auto config = [](const char* key, const std::string& value) { return std::string("[config] ") + key + "=" + value; };
  auto window = [](const char* key, int value) { return std::string("[window] ") + key + "=" + std::to_string(value); };
  return {
      config("nmea_send_comm1", c.nmea.nmeaSendComm1),
      config("nmea_send_comm2", c.nmea.nmeaSendComm2),
      config("position_renew_interval", std::to_string(c.nmea.positionRenewInterval)),
      config("degree_renew_interval", std::to_string(c.nmea.degreeRenewInterval)),
      config("ns_vector_adjust", NumberText(c.nmea.nsVectorAdjust)),
      config("ew_vector_adjust", NumberText(c.nmea.ewVectorAdjust)),
      config("nmea_tcp_port", std::to_string(c.nmea.nmeaTcpPort)),
      config("nmea_udp_port", std::to_string(c.nmea.nmeaUdpPort)),
      config("auto_power_off", std::to_string(c.power.autoPowerOff)),
      config("auto_power_off_wait", std::to_string(c.power.autoPowerOffWait)),
      config("menu_btn", c.keys.menuBtn),
      config("back_btn", c.keys.backBtn),
      config("diag_log", std::to_string(c.diagLog)),
      config("bt_authenticate", std::to_string(c.btAuthenticate)),
      config("language", c.language),
      window("top", c.window.top),
      window("left", c.window.left),
  };
}

}  // namespace tavrel
