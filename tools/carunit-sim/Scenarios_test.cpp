#include "tools/carunit-sim/Scenarios.h"

#include <map>

#include <gtest/gtest.h>

namespace tavrel::sim {
namespace {

// Body lengths the host accepts for each command; anything the scenarios send outside these
// must be one of the frames meant to be dropped.
bool AcceptedLength(const std::vector<std::uint8_t>& body) {
  std::size_t n = body.size();
  switch (body[0]) {
    case 0x61: return n >= 2;
    case 0x31: return n == 85;
    case 0x41: return n == 3 || n == 4;
    case 0x43: return n == 10 || n == 15;
    case 0x51: return n == 3;
    default: return false;
  }
}

TEST(ScenariosTest, EveryScenarioBuildsWellFormedCommands) {
  for (const ScenarioInfo& info : Scenarios()) {
    SCOPED_TRACE(std::string(info.name));
    ScenarioBuilder builder;
    builder.routeSeconds = 10;
    builder.demoSeconds = 20;
    std::vector<Step> steps;
    ASSERT_TRUE(builder.Build(info.name, steps));
    if (info.name == "handshake") {
      EXPECT_TRUE(steps.empty());
      continue;
    }
    ASSERT_FALSE(steps.empty());
    for (const Step& s : steps) {
      EXPECT_GE(s.delayMs, 0);
      if (s.kind != StepKind::Frame) continue;
      // A dropped frame is dropped for its checksum or else for its length or command.
      if (!s.corruptChecksum) {
        EXPECT_EQ(!s.expectNoReply, AcceptedLength(s.body)) << s.note << ": " << s.body.size() << " body bytes";
      }
      EXPECT_FALSE(s.corruptChecksum && !s.expectNoReply) << s.note;
      if (s.body[0] == 0x61 && !s.expectNoReply) {
        EXPECT_EQ("KeepAliveReplyFrame", s.expect);
      }
    }
    if (info.name != "silent") {
      EXPECT_EQ("KeepAliveReplyFrame", steps.back().expect) << "every scenario ends in a sync";
    }
  }
  std::vector<Step> steps;
  EXPECT_FALSE(ScenarioBuilder().Build("dance", steps));
}

TEST(ScenariosTest, DemoKeepsItsPaceAndMixesEveryKindOfCommand) {
  ScenarioBuilder builder;
  std::vector<Step> steps;
  builder.BuildDemo(0, 40, steps);
  long long total = 0;
  std::map<std::uint8_t, int> commands;
  for (const Step& s : steps) {
    ASSERT_GE(s.delayMs, 0);
    total += s.delayMs;
    commands[s.body[0]]++;
  }
  EXPECT_NEAR(40000, total, 1000);
  EXPECT_EQ(200, commands[0x31]) << "vehicle data at 5 Hz";
  EXPECT_EQ(20, commands[0x61]) << "a keep-alive every two seconds";
  EXPECT_GT(commands[0x43], 0);
  EXPECT_GT(commands[0x41], 0);
  EXPECT_GT(commands[0x51], 0);
  // A tunnel from second 30 on: dead-reckoning commands (mode bit clear) appear.
  int deadReckoning = 0;
  for (const Step& s : steps)
    if (s.body[0] == 0x31 && (s.body[5] & 0x80) == 0) ++deadReckoning;
  EXPECT_EQ(50, deadReckoning);
}

TEST(ScenariosTest, BackHoldExpectsTheLongPressAtTheHundredthHoldOnly) {
  std::vector<Step> steps;
  ASSERT_TRUE(ScenarioBuilder().Build("back-hold", steps));
  int holds = 0;
  for (const Step& s : steps) {
    if (s.body.size() == 4 && s.body[0] == 0x41 && s.body[2] == 2 && s.body[3] == 2) {
      ++holds;
      EXPECT_EQ(holds == 100 ? "LongPressFrame" : "", s.expect) << "hold " << holds;
    }
  }
  EXPECT_EQ(105, holds);
}

}  // namespace
}  // namespace tavrel::sim
