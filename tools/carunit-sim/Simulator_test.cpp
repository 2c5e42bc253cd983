#include "tools/carunit-sim/Simulator.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/carunit-sim/Scenarios.h"
#include "tools/carunit-sim/testing/WorkerHost.h"

namespace tavrel::sim {
namespace {

class RecordingLines : public LineSink {
 public:
  void Line(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

bool Parse(std::vector<std::string> args, SimOptions& o, std::string& error) { return ParseOptions(args, o, error); }

TEST(SimOptionsTest, ParsesEveryOption) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--connect",
                     "localhost:5555",
                     "--scenario",
                     "keep-alive,touch",
                     "--script=a.txt",
                     "--scenario",
                     "silent",
                     "--reject-once",
                     "1",
                     "--reject-once=21:short",
                     "--split-reply",
                     "22",
                     "--timeout",
                     "2000",
                     "--quiet",
                     "50",
                     "--silence-timeout",
                     "9000",
                     "--connect-timeout",
                     "0",
                     "--speedup",
                     "2.5",
                     "--seconds",
                     "0",
                     "--route-seconds",
                     "30"},
                    o, error))
      << error;
  EXPECT_EQ("127.0.0.1", o.host);
  EXPECT_EQ(5555, o.port);
  ASSERT_EQ(4u, o.plan.size());
  EXPECT_EQ("keep-alive", o.plan[0].name);
  EXPECT_EQ("touch", o.plan[1].name);
  EXPECT_EQ(PlanItem::Script, o.plan[2].kind);
  EXPECT_EQ("a.txt", o.plan[2].name);
  EXPECT_EQ("silent", o.plan[3].name);
  EXPECT_EQ(ReplyFault::WrongCommand, o.session.rejectOnce.at(1));
  EXPECT_EQ(ReplyFault::Short, o.session.rejectOnce.at(21));
  EXPECT_EQ(std::set<int>{22}, o.session.splitReply);
  EXPECT_EQ(2000, o.session.replyTimeoutMs);
  EXPECT_EQ(50, o.session.quietMs);
  EXPECT_EQ(9000, o.session.silenceTimeoutMs);
  EXPECT_EQ(0, o.session.connectTimeoutMs);
  EXPECT_DOUBLE_EQ(2.5, o.session.speedup);
  EXPECT_EQ(0, o.demoSeconds);
  EXPECT_EQ(30, o.routeSeconds);
}

// The help's list comes from the scenario table: every name it shows is accepted, with its
// description beside it, and none is missing.
TEST(SimOptionsTest, HelpListsEveryScenarioTheOptionAccepts) {
  const std::string usage = UsageText();
  const auto at = usage.find("\nScenarios:\n");
  ASSERT_NE(std::string::npos, at) << usage;
  std::istringstream list(usage.substr(at + 12));
  std::vector<std::string> listed;
  for (std::string line; std::getline(list, line);) {
    std::istringstream words(line);
    std::string name, description;
    words >> name >> std::ws;
    std::getline(words, description);
    const ScenarioInfo* info = FindScenario(name);
    ASSERT_NE(nullptr, info) << line;
    EXPECT_EQ(info->description, description);
    SimOptions o;
    std::string error;
    EXPECT_TRUE(Parse({"--connect", "127.0.0.1:1", "--scenario", name}, o, error)) << error;
    listed.push_back(name);
  }
  EXPECT_EQ(Scenarios().size(), listed.size());
  EXPECT_EQ(usage.substr(at + 12), ScenarioListText()) << "--list and --help show the same list";
}

TEST(SimOptionsTest, RejectsBadOptions) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "--connect HOST:PORT is required"},
      {{"--connect", "127.0.0.1"}, "bad value for --connect: '127.0.0.1' (HOST:PORT)"},
      {{"--connect", "127.0.0.1:0"}, "bad value for --connect: '127.0.0.1:0' (HOST:PORT)"},
      {{"--connect", "127.0.0.1:65536"}, "bad value for --connect: '127.0.0.1:65536' (HOST:PORT)"},
      {{"--connect"}, "--connect needs a value"},
      {{"--connect", "127.0.0.1:1", "--scenario", "tap,dance"},
       "bad value for --scenario: 'tap,dance' (no such scenario; see --list)"},
      {{"--connect", "127.0.0.1:1", "--reject-once", "2"}, "bad value for --reject-once: '2' (step 1, 21 or 22)"},
      {{"--connect", "127.0.0.1:1", "--reject-once", "21:loud"},
       "bad value for --reject-once: '21:loud' (kind command, checksum or short)"},
      {{"--connect", "127.0.0.1:1", "--speedup", "0"}, "bad value for --speedup: '0' (0.01 to 10000)"},
      {{"--connect", "127.0.0.1:1", "--timeout", "-1"}, "bad value for --timeout: '-1' (milliseconds)"},
      {{"--connect", "127.0.0.1:1", "--bogus"}, "unknown option '--bogus'"},
  };
  for (auto& c : cases) {
    SimOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error));
    EXPECT_EQ(c.error, error);
  }
  SimOptions o;
  std::string error;
  EXPECT_TRUE(Parse({"--list"}, o, error)) << "--list needs no host";
  EXPECT_TRUE(o.list);
}

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SocketStartup()); }
  void TearDown() override { SocketCleanup(); }

  std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(SimulatorTest, RunsAScriptAgainstTheConnectionWorkerAndExitsZero) {
  testing::WorkerHost host;
  ASSERT_TRUE(host.Listening());
  std::string script = WriteFile("carunit_sim_ok.txt",
                                 "# home press and release, then a keep-alive\n"
                                 "41 00 01\n"
                                 "41 00 FF delay=10\n"
                                 "61 9F split expect=KeepAliveReplyFrame\n"
                                 "61 00 corrupt expect=none\n");
  SimOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--connect", "127.0.0.1:" + std::to_string(host.port), "--script", script, "--quiet", "100",
                     "--timeout", "5000"},
                    o, error))
      << error;
  RecordingLines log;
  EXPECT_EQ(ExitOk, RunSimulator(o, log));
  const std::vector<std::string> expected = {
      "info connected to 127.0.0.1:" + std::to_string(host.port),
      "recv Step1Frame 9F 02 00 00 00 9F 03",
      "send Step1Reply 9F 02 01 00 01 9F 03",
      "recv Step21Frame 9F 02 00 01 01 00 9F 03",
      "send Step21Reply 9F 02 61 00 01 60 9F 03",
      "recv Step22Frame 9F 02 06 01 07 9F 03",
      "send Step22Reply 9F 02 07 01 06 9F 03",
      "recv KeepAliveReplyFrame 9F 02 63 20 03 00 40 9F 03",
      "recv Step3Frame 9F 02 06 00 06 9F 03",
      "info handshake complete",
      "info script " + script,
      "send ButtonCommand 9F 02 41 00 01 40 9F 03  # script line 2",
      "send ButtonCommand 9F 02 41 00 FF BE 9F 03  # script line 3",
      "send KeepAliveRequest 9F 02 61 9F 9F FE 9F 03  # split after 4 bytes; script line 4",
      "recv KeepAliveReplyFrame 9F 02 63 20 03 00 40 9F 03",
      "send KeepAliveRequest 9F 02 61 00 60 9F 03  # script line 5 (corrupt checksum)",
      "info done: all checks passed",
  };
  EXPECT_EQ(expected, log.lines);
  ASSERT_TRUE(host.WaitForConnections(1));  // the worker gives up on the closed connection
  EXPECT_EQ(4u, host.sink.Count());         // two button commands, each followed by a refresh
}

TEST_F(SimulatorTest, ExitCodesTellScriptErrorsFromMissingHostsFromFailedChecks) {
  SimOptions o;
  std::string error;
  std::string bad = WriteFile("carunit_sim_bad.txt", "61 00\n61 0\n");
  ASSERT_TRUE(Parse({"--connect", "127.0.0.1:9", "--script", bad}, o, error));
  RecordingLines log;
  EXPECT_EQ(ExitUsage, RunSimulator(o, log));
  EXPECT_EQ("fail script " + bad + ": line 2: not a hex byte or marker: '0'", log.lines.back());

  SimOptions missing;
  ASSERT_TRUE(Parse({"--connect", "127.0.0.1:9", "--script", bad + ".none"}, missing, error));
  EXPECT_EQ(ExitUsage, RunSimulator(missing, log));

  // A port nobody listens on: the listener is closed again before the attempt.
  SocketHandle l = ListenLoopback(0);
  std::uint16_t freePort = LocalPort(l);
  CloseSocket(l);
  SimOptions nobody;
  ASSERT_TRUE(Parse({"--connect", "127.0.0.1:" + std::to_string(freePort), "--connect-timeout", "0"}, nobody, error));
  EXPECT_EQ(ExitNoConnection, RunSimulator(nobody, log));
  EXPECT_EQ("fail cannot connect to 127.0.0.1:" + std::to_string(freePort), log.lines.back());

  testing::WorkerHost host;
  SimOptions hold;
  ASSERT_TRUE(Parse({"--connect", "127.0.0.1:" + std::to_string(host.port), "--scenario", "back-hold", "--timeout",
                     "300", "--speedup", "100"},
                    hold, error));
  EXPECT_EQ(ExitCheckFailed, RunSimulator(hold, log));
  EXPECT_EQ("fail no LongPressFrame within 300 ms", log.lines.back());
}

}  // namespace
}  // namespace tavrel::sim
