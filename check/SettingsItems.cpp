#include "check/SettingsItems.h"

#include "input/KeyInjector.h"
#include "settings/AppConfig.h"

namespace tavrel {

const std::vector<IntRange> SettingsRanges = {
    {"window", "left", -9999, 32767, 32},           {"window", "top", -9999, 32767, 32},
    {"config", "position_renew_interval", 1, 5, 1}, {"config", "degree_renew_interval", 1, 5, 1},
    {"config", "nmea_tcp_port", 0, 65535, 0},       {"config", "auto_power_off", 0, 3, 0},
    {"config", "auto_power_off_wait", 1, 3600, 30}, {"config", "diag_log", 0, 1, 0},
    {"config", "bt_authenticate", 0, 1, 1},
};

std::vector<std::string> KeysOutOfRange(SettingsStore& settings, const std::vector<IntRange>& extraRanges) {
  std::vector<std::string> keys;
  auto checkInts = [&](const std::vector<IntRange>& ranges) {
    for (const IntRange& range : ranges) {
      const int value = settings.ReadInt(range.section, range.key, range.codeDefault);
      if (value < range.low || value > range.high) keys.push_back(range.key);
    }
  };
  checkInts(SettingsRanges);
  for (const char* key : {"menu_btn", "back_btn"}) {
    // A chord that gives no key: the car unit's button would press nothing.
    const std::string text = settings.ReadText("config", key, "0111007A");
    if (ParseKeyChordCode(text) == 0) keys.push_back(key);
  }
  for (const char* key : {"ns_vector_adjust", "ew_vector_adjust"}) {
    const double factor = TextToDouble(settings.ReadText("config", key, "1.025"));
    if (!(factor > 0.0 && factor <= 10.0)) keys.push_back(key);
  }
  checkInts(extraRanges);
  return keys;
}

CheckLine CheckSettings(SettingsStore& settings, const std::string& iniPath, bool fileExists, TextId fixText,
                        const std::vector<IntRange>& extraRanges) {
  if (!fileExists) return {CheckMark::None, "settings", CheckText(TextId::CheckSettingsNoFile, {iniPath})};
  const std::vector<std::string> keys = KeysOutOfRange(settings, extraRanges);
  if (keys.empty()) return {CheckMark::Ok, "settings", CheckText(TextId::CheckSettingsInRange, {iniPath})};
  std::string named;
  for (const std::string& key : keys) named += (named.empty() ? "" : " ") + key;
  return {CheckMark::Ng, "settings", CheckText(fixText, {iniPath, named})};
}

}  // namespace tavrel
