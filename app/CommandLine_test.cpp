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

}  // namespace
}  // namespace tavrel
