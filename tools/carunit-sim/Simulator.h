#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/carunit-sim/Session.h"

namespace tavrel::sim {

// Exit codes of carunit-sim.
enum ExitCode : int {
  ExitOk = 0,
  ExitCheckFailed = 1,   // the handshake or an expected reply failed, or the host misbehaved
  ExitUsage = 2,         // bad options or a script that does not parse
  ExitNoConnection = 3,  // the host could not be reached at all
};

struct PlanItem {
  enum Kind { Scenario, Script } kind;
  std::string name;  // scenario name or script path
};

struct SimOptions {
  std::string host;
  std::uint16_t port = 0;
  std::vector<PlanItem> plan;  // in command-line order; empty: the handshake only
  SessionOptions session;
  int demoSeconds = 60;  // 0: the demo runs until the program is stopped
  int routeSeconds = 180;
  bool list = false;
  bool help = false;
};

// Parses the arguments after the program name. False with a message on a usage error.
bool ParseOptions(std::span<const std::string> args, SimOptions& options, std::string& error);
std::string UsageText();
std::string ScenarioListText();

// Connects, runs the handshake and the plan, and returns the exit code.
int RunSimulator(const SimOptions& options, LineSink& log);

// Writes each line to standard output and flushes it at once.
class StdoutLineSink : public LineSink {
 public:
  StdoutLineSink();
  void Line(const std::string& line) override;
};

// Standard output in binary mode on Windows, so that lines end in LF on both builds.
void PrepareStdout();

}  // namespace tavrel::sim
