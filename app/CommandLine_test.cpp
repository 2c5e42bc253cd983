#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(CommandLine, LinkTcpPort) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {{"tavrel.exe"}, std::nullopt},
      {{"tavrel.exe", "--link-tcp", "47001"}, 47001},
      {{"tavrel.exe", "-x", "--link-tcp", "1"}, 1},
      {{"tavrel.exe", "--link-tcp", "65535"}, 65535},
      {{"tavrel.exe", "--link-tcp"}, std::nullopt},
      {{"tavrel.exe", "--link-tcp", "0"}, std::nullopt},
      {{"tavrel.exe", "--link-tcp", "65536"}, std::nullopt},
      {{"tavrel.exe", "--link-tcp", "99999999999"}, std::nullopt},
      {{"tavrel.exe", "--link-tcp", "80x"}, std::nullopt},
      {{"tavrel.exe", "--link-tcp", "-5"}, std::nullopt},
      {{"--link-tcp", "5000"}, std::nullopt},  // the program's own name is not an option
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(FindLinkTcpPort(c.args), c.port) << line;
  }
}

TEST(CommandLine, AutostartRequest) {
  using R = AutostartRequest;
  struct Case {
    std::vector<std::string> args;
    R request;
  } cases[] = {
      {{"tavrel.exe"}, R::None},
      {{"tavrel.exe", "--link-tcp", "47001"}, R::None},
      {{"tavrel.exe", "--autostart", "on"}, R::On},
      {{"tavrel.exe", "--autostart", "off"}, R::Off},
      {{"tavrel.exe", "--autostart", "ON"}, R::On},
      {{"tavrel.exe", "--autostart", "Off"}, R::Off},
      {{"tavrel.exe", "--link-tcp", "5000", "--autostart", "off"}, R::Off},
      {{"tavrel.exe", "--autostart"}, R::Invalid},
      {{"tavrel.exe", "--autostart", ""}, R::Invalid},
      {{"tavrel.exe", "--autostart", "yes"}, R::Invalid},
      {{"tavrel.exe", "--autostart", "onn"}, R::Invalid},
      {{"tavrel.exe", "--autostart", "--link-tcp", "5000"}, R::Invalid},
      {{"--autostart", "on"}, R::None},  // the program's own name is not an option
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(FindAutostartRequest(c.args), c.request) << line;
    EXPECT_EQ(ParseCommandLine(c.args).autostart, c.request) << line;
  }
}

TEST(CommandLine, SettingsOpensTheSettingsWindow) {
  EXPECT_TRUE(ParseCommandLine({"tavrel.exe", "--link-tcp", "5000", "--settings"}).openSettings);
  EXPECT_FALSE(ParseCommandLine({"tavrel.exe"}).openSettings);
  EXPECT_FALSE(ParseCommandLine({"--settings"}).openSettings);  // the program's own name
}

}  // namespace
TEST(CommandLine, Quit) {
  EXPECT_TRUE(ParseCommandLine({"tavrel.exe", "--quit"}).quit);
  EXPECT_TRUE(ParseCommandLine({"tavrel.exe", "--link-tcp", "5000", "--quit"}).quit);
  EXPECT_FALSE(ParseCommandLine({"tavrel.exe"}).quit);
  EXPECT_FALSE(ParseCommandLine({"--quit"}).quit);  // the program's own name is not an option
  EXPECT_FALSE(ParseCommandLine({"tavrel.exe", "--quit-now"}).quit);
}

}  // namespace tavrel

namespace tavrel {
namespace {

TEST(CommandLine, CheckWithOrWithoutAReportFile) {
  struct Case {
    std::vector<std::string> args;
    bool check;
    std::string out;
    bool outMissing;
    bool openCheck;  // the window, not a report file
  };
  const Case cases[] = {
      {{"tavrel.exe"}, false, "", false, false},
      {{"tavrel.exe", "--check"}, true, "", false, true},
      {{"tavrel.exe", "--check", "--out", "C:\\r e p.txt"}, true, "C:\\r e p.txt", false, false},
      {{"tavrel.exe", "--out", "r.txt", "--check"}, true, "r.txt", false, false},
      {{"tavrel.exe", "--check", "--out"}, true, "", true, false},
      {{"tavrel.exe", "--check", "--out", "--settings"}, true, "", true, false},
      {{"--check"}, false, "", false, false},
      {{"tavrel.exe", "--check", "--settings"}, true, "", false, true},
  };
  for (const Case& c : cases) {
    const StartOptions options = ParseCommandLine(c.args);
    EXPECT_EQ(options.check, c.check) << c.args.size();
    EXPECT_EQ(options.checkOut, c.out) << c.args.size();
    EXPECT_EQ(options.checkOutMissing, c.outMissing) << c.args.size();
    EXPECT_EQ(options.openCheck, c.openCheck) << c.args.size();
  }
}

}  // namespace
}  // namespace tavrel
