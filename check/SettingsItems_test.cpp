#include "check/SettingsItems.h"

#include <gtest/gtest.h>

#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

TEST(SettingsItems, EveryKeyOutOfRangeIsNamed) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"[config]\nposition_renew_interval=5\ndegree_renew_interval=1\nnmea_tcp_port=65535\nauto_power_off=3\n"
       "auto_power_off_wait=3600\nmenu_btn=0111007A\nns_vector_adjust=10\new_vector_adjust=0.5\n[window]\nleft=-9999\n",
       {}},
      {"[config]\nposition_renew_interval=0\ndegree_renew_interval=6\n",
       {"position_renew_interval", "degree_renew_interval"}},
      {"[config]\nnmea_tcp_port=70000\nauto_power_off=4\nauto_power_off_wait=0\n",
       {"nmea_tcp_port", "auto_power_off", "auto_power_off_wait"}},
      {"[config]\ndiag_log=2\nbt_authenticate=-1\n", {"diag_log", "bt_authenticate"}},
      {"[config]\nmenu_btn=Ctrl+F11\nback_btn=\nns_vector_adjust=0\new_vector_adjust=abc\n",
       {"menu_btn", "back_btn", "ns_vector_adjust", "ew_vector_adjust"}},
      {"[config]\nposition_renew_interval=abc\n[window]\ntop=40000\n", {"top", "position_renew_interval"}},
  };
  for (const Case& c : cases) {
    FakeSettingsStore settings(c.text);
    EXPECT_EQ(KeysOutOfRange(settings), c.expected) << c.text;
  }
  FakeSettingsStore linux("[config]\nrfcomm_channel=31\n");
  EXPECT_EQ(KeysOutOfRange(linux, {{"config", "rfcomm_channel", 1, 30, 22}}),
            std::vector<std::string>{"rfcomm_channel"});
}

TEST(SettingsItems, TheLineNamesTheFileAndWhatToDo) {
  FakeSettingsStore good("[config]\nauto_power_off=1\n");
  EXPECT_EQ(CheckSettings(good, "C:\\t.ini", true, TextId::CheckSettingsOutOfRange),
            (CheckLine{CheckMark::Ok, "settings", CheckText(TextId::CheckSettingsInRange, {"C:\\t.ini"})}));
  EXPECT_EQ(CheckSettings(good, "C:\\t.ini", false, TextId::CheckSettingsOutOfRange),
            (CheckLine{CheckMark::None, "settings", CheckText(TextId::CheckSettingsNoFile, {"C:\\t.ini"})}));
  FakeSettingsStore bad("[config]\nauto_power_off=9\nauto_power_off_wait=0\n");
  EXPECT_EQ(
      CheckSettings(bad, "/h/t.ini", true, TextId::CheckSettingsOutOfRangeLinux),
      (CheckLine{CheckMark::Ng, "settings",
                 CheckText(TextId::CheckSettingsOutOfRangeLinux, {"/h/t.ini", "auto_power_off auto_power_off_wait"})}));
  EXPECT_TRUE(bad.writes.empty());
}

}  // namespace
}  // namespace tavrel
