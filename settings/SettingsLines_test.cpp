#include "settings/SettingsLines.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings/testing/DefaultSettingsTable.h"
#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

using Texts = std::vector<std::string>;

TEST(SettingsLines, EveryKeyWithTheValueAsRead) {
  FakeSettingsStore settings(
      "[config]\r\nnmea_send_comm1=COM5\r\nposition_renew_interval=5\r\nns_vector_adjust=1.5x\r\nnmea_tcp_port="
      "10110\r\n"
      "nmea_udp_port=10111\r\nauto_power_off=2\r\nauto_power_off_wait=12\r\nback_btn= "
      "0111007C\r\ndiag_log=1\r\nbt_authenticate=0\r\nlanguage=en\r\n"
      "[window]\r\ntop=-7\r\nleft=1500\r\n");
  EXPECT_THAT(SettingsLines(ReadAppConfig(settings)),
              ::testing::ElementsAre(
                  "[config] nmea_send_comm1=COM5", "[config] nmea_send_comm2=", "[config] position_renew_interval=5",
                  "[config] degree_renew_interval=1", "[config] ns_vector_adjust=1.5",
                  "[config] ew_vector_adjust=1.025", "[config] nmea_tcp_port=10110", "[config] nmea_udp_port=10111",
                  "[config] auto_power_off=2", "[config] auto_power_off_wait=12", "[config] menu_btn=0111007A",
                  "[config] back_btn=0111007C", "[config] diag_log=1", "[config] bt_authenticate=0",
                  "[config] language=en", "[window] top=-7", "[window] left=1500"));
}

// Every key of the default file shows, with the value it reads as, so none is left out of
// the log when a key is added.
TEST(SettingsLines, EveryKeyOfTheDefaultFile) {
  FakeSettingsStore settings(DefaultSettingsUtf8());
  Texts lines = SettingsLines(ReadAppConfig(settings));
  std::string section;
  for (std::string_view line : DefaultSettingsLines) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = std::string(line);
      continue;
    }
    std::string key(line.substr(0, line.find('=')));
    std::string value(line.substr(line.find('=') + 1));
    value.erase(0, value.find_first_not_of(' '));
    std::string expected = section + " " + key + "=" + value;
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[config] diag_log=0"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[config] bt_authenticate=1"), lines.end());
}

}  // namespace
}  // namespace tavrel
