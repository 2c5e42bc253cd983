#include "linux/DaemonOptions.h"

#include <gtest/gtest.h>

#include "linux/SettingsLocation.h"
#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

TEST(DaemonOptions, LinkTcpPortHelpVersionAndErrors) {
  struct Case {
    std::vector<std::string> args;
    int port;
    bool help;
    bool error;
    bool version = false;
    bool check = false;
  } cases[] = {
      {{"tavreld"}, 0, false, false},
      {{"tavreld", "--link-tcp", "5555"}, 5555, false, false},
      {{"tavreld", "--link-tcp", "65535"}, 65535, false, false},
      {{"tavreld", "--help"}, 0, true, false},
      {{"tavreld", "--version"}, 0, false, false, true},
      {{"tavreld", "-V"}, 0, false, true},
      {{"tavreld", "--link-tcp"}, 0, false, true},
      {{"tavreld", "--link-tcp", "0"}, 0, false, true},
      {{"tavreld", "--link-tcp", "65536"}, 0, false, true},
      {{"tavreld", "--link-tcp", "-1"}, 0, false, true},
      {{"tavreld", "--link-tcp", "55x"}, 0, false, true},
      {{"tavreld", "--autostart", "on"}, 0, false, true},
      {{"tavreld", "--check"}, 0, false, false, false, true},
      {{"tavreld", "--check", "--out", "f"}, 0, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    DaemonOptions o = ParseDaemonOptions(c.args);
    EXPECT_EQ(o.linkTcpPort, c.port);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.check, c.check);
    EXPECT_EQ(!o.error.empty(), c.error);
  }
}

TEST(SettingsLocation, XdgConfigHomeThenHomeAbsoluteOnly) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* path;
  } cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/tavrel/tavrel_config.ini"},
      {"/x/cfg/", "/home/u", "/x/cfg/tavrel/tavrel_config.ini"},
      {nullptr, "/home/u", "/home/u/.config/tavrel/tavrel_config.ini"},
      {"", "/home/u", "/home/u/.config/tavrel/tavrel_config.ini"},
      {"relative/cfg", "/home/u", "/home/u/.config/tavrel/tavrel_config.ini"},
      {nullptr, nullptr, ""},
      {"relative", "also-relative", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LinuxSettingsPath(c.xdg, c.home), c.path);
  }
}

TEST(SettingsLocation, RfcommChannelOneToThirtyElse22) {
  struct Case {
    const char* text;
    int channel;
  } cases[] = {{"", 22},
               {"[config]\nrfcomm_channel=5\n", 5},
               {"[config]\nrfcomm_channel=30\n", 30},
               {"[config]\nrfcomm_channel=0\n", 22},
               {"[config]\nrfcomm_channel=31\n", 22},
               {"[config]\nrfcomm_channel=abc\n", 22},
               {"[window]\nrfcomm_channel=3\n", 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeSettingsStore settings(c.text);
    EXPECT_EQ(ReadRfcommChannel(settings), c.channel);
  }
}

}  // namespace
}  // namespace tavrel
