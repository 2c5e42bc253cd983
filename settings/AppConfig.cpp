#include "settings/AppConfig.h"

#include <charconv>

namespace tavrel {
namespace {

constexpr std::string_view WindowSection = "window";
constexpr std::string_view ConfigSection = "config";

}  // namespace

WindowPosition ReadWindowPosition(SettingsStore& settings) {
  WindowPosition position;
  position.left = settings.ReadInt(WindowSection, "left", position.left);
  position.top = settings.ReadInt(WindowSection, "top", position.top);
  return position;
}

KeyChordTexts ReadKeyChordTexts(SettingsStore& settings) {
  KeyChordTexts keys;
  keys.menuBtn = settings.ReadText(ConfigSection, "menu_btn", keys.menuBtn);
  keys.backBtn = settings.ReadText(ConfigSection, "back_btn", keys.backBtn);
  return keys;
}

NmeaSettings ReadNmeaSettings(SettingsStore& settings) {
  NmeaSettings nmea;
  nmea.nmeaSendComm1 = settings.ReadText(ConfigSection, "nmea_send_comm1", "");
  nmea.nmeaSendComm2 = settings.ReadText(ConfigSection, "nmea_send_comm2", "");
  nmea.positionRenewInterval = settings.ReadInt(ConfigSection, "position_renew_interval", nmea.positionRenewInterval);
  nmea.degreeRenewInterval = settings.ReadInt(ConfigSection, "degree_renew_interval", nmea.degreeRenewInterval);
  nmea.nsVectorAdjust = TextToDouble(settings.ReadText(ConfigSection, "ns_vector_adjust", "1.025"));
  nmea.ewVectorAdjust = TextToDouble(settings.ReadText(ConfigSection, "ew_vector_adjust", "1.025"));
  const int tcpPort = settings.ReadInt(ConfigSection, "nmea_tcp_port", 0);
  nmea.nmeaTcpPort = tcpPort > 0 && tcpPort <= 65535 ? tcpPort : 0;
  const int udpPort = settings.ReadInt(ConfigSection, "nmea_udp_port", 0);
  nmea.nmeaUdpPort = udpPort > 0 && udpPort <= 65535 ? udpPort : 0;
  return nmea;
}

PowerSettings ReadPowerSettings(SettingsStore& settings) {
  PowerSettings power;
  power.autoPowerOff = settings.ReadInt(ConfigSection, "auto_power_off", power.autoPowerOff);
  power.autoPowerOffWait = settings.ReadInt(ConfigSection, "auto_power_off_wait", power.autoPowerOffWait);
  return power;
}

int ReadDiagLog(SettingsStore& settings) { return settings.ReadInt(ConfigSection, "diag_log", 0); }

int ReadBtAuthenticate(SettingsStore& settings) { return settings.ReadInt(ConfigSection, "bt_authenticate", 1); }

std::string ReadLanguage(SettingsStore& settings) { return settings.ReadText(ConfigSection, "language", "auto"); }

AppConfig ReadAppConfig(SettingsStore& settings) {
  AppConfig config;
  config.window = ReadWindowPosition(settings);
  config.keys = ReadKeyChordTexts(settings);
  config.nmea = ReadNmeaSettings(settings);
  config.power = ReadPowerSettings(settings);
  config.diagLog = ReadDiagLog(settings);
  config.btAuthenticate = ReadBtAuthenticate(settings);
  config.language = ReadLanguage(settings);
  return config;
}

bool WriteWindowPosition(SettingsStore& settings, const WindowPosition& position) {
  bool topWritten = settings.WriteInt(WindowSection, "top", position.top);
  bool leftWritten = settings.WriteInt(WindowSection, "left", position.left);
  return topWritten && leftWritten;
}

double TextToDouble(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  // from_chars takes '-' but not '+', and never looks at the locale.
  bool plus = start < text.size() && text[start] == '+';
  if (plus) ++start;
  if (plus && start < text.size() && text[start] == '-') return 0.0;
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  (void)end;
  if (error != std::errc()) return 0.0;
  return value;
}

}  // namespace tavrel
