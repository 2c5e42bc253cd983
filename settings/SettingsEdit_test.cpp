// The line-preserving edit: only the changed value's bytes move.
#include "settings/SettingsEdit.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

struct EditCase {
  const char* name;
  std::string before;
  std::vector<SettingChange> changes;
  std::string after;
};

// "位置" in Shift-JIS: bytes that a UTF-8 or line-end aware edit must not touch.
const std::string Sjis = "\x88\xca\x92\x75";

TEST(SettingsEdit, Table) {
  const EditCase cases[] = {
      {"changes one value, keeps the blank after '='",
       "[config]\r\nmenu_btn= 0111007A\r\nback_btn= 0111007B\r\n",
       {{"config", "menu_btn", "0111007C"}},
       "[config]\r\nmenu_btn= 0111007C\r\nback_btn= 0111007B\r\n"},
      {"the same value changes nothing",
       "[config]\r\r\nauto_power_off = 0 \r\r\n",
       {{"config", "auto_power_off", "0"}},
       "[config]\r\r\nauto_power_off = 0 \r\r\n"},
      {"keeps blanks after the value and CR CR LF",
       "[config]\r\r\nauto_power_off = 0 \r\r\n",
       {{"config", "auto_power_off", "2"}},
       "[config]\r\r\nauto_power_off = 2 \r\r\n"},
      {"names match without regard to case",
       "[Config]\nAUTO_POWER_OFF=0\n",
       {{"config", "auto_power_off", "1"}},
       "[Config]\nAUTO_POWER_OFF=1\n"},
      {"only the first of two equal keys", "[c]\nk=1\nk=2\n", {{"c", "k", "3"}}, "[c]\nk=3\nk=2\n"},
      {"the key in the other section stays",
       "[window]\ntop=1\n[config]\ntop=5\n",
       {{"config", "top", "7"}},
       "[window]\ntop=1\n[config]\ntop=7\n"},
      {"comments, Shift-JIS text and unknown keys kept",
       ";" + Sjis + "\r\n[config]\r\n;" + Sjis + "\r\nfoo=bar\r\nposition_renew_interval=5\r\n",
       {{"config", "position_renew_interval", "1"}},
       ";" + Sjis + "\r\n[config]\r\n;" + Sjis + "\r\nfoo=bar\r\nposition_renew_interval=1\r\n"},
      {"a missing key goes after the section's last line, before the blanks",
       "[config]\r\na=1\r\n\r\n\r\n[window]\r\ntop=32\r\n",
       {{"config", "b", "2"}},
       "[config]\r\na=1\r\nb=2\r\n\r\n\r\n[window]\r\ntop=32\r\n"},
      {"a missing key goes after its commented-out line",
       "[config]\r\nnmea_send_comm1=CNCA0\r\n;nmea_send_comm2=CNCA1\r\n\r\nx=1\r\n",
       {{"config", "nmea_send_comm2", "COM4"}},
       "[config]\r\nnmea_send_comm1=CNCA0\r\n;nmea_send_comm2=CNCA1\r\nnmea_send_comm2=COM4\r\n\r\nx=1\r\n"},
      {"a missing key in a last line without line end",
       "[window]\r\ntop=32",
       {{"window", "left", "5"}},
       "[window]\r\ntop=32\r\nleft=5"},
      {"a missing section goes at the end",
       "[config]\nx=1",
       {{"window", "top", "-3"}},
       "[config]\nx=1\n[window]\ntop=-3\n"},
      {"an empty file gets the section",
       "",
       {{"window", "top", "10"}, {"window", "left", "20"}},
       "[window]\r\ntop=10\r\nleft=20\r\n"},
      {"an empty value is written as empty",
       "[config]\nnmea_send_comm1=CNCA0\n",
       {{"config", "nmea_send_comm1", ""}},
       "[config]\nnmea_send_comm1=\n"},
      {"a key without value gets one",
       "[config]\nnmea_send_comm1=\n",
       {{"config", "nmea_send_comm1", "COM3"}},
       "[config]\nnmea_send_comm1=COM3\n"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EditSettingsText(c.before, c.changes), c.after);
  }
}

}  // namespace
}  // namespace tavrel
