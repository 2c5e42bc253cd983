// carunit-sim: stands in for the car unit over TCP. See README.md beside this file.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/carunit-sim/Simulator.h"

int main(int argc, char** argv) {
  using namespace tavrel::sim;
  std::vector<std::string> args(argv + 1, argv + argc);
  SimOptions options;
  std::string error;
  if (!ParseOptions(args, options, error)) {
    std::fprintf(stderr, "carunit-sim: %s\n\n%s", error.c_str(), UsageText().c_str());
    return ExitUsage;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return ExitOk;
  }
  if (options.list) {
    std::fputs(ScenarioListText().c_str(), stdout);
    return ExitOk;
  }
  StdoutLineSink out;
  return RunSimulator(options, out);
}
