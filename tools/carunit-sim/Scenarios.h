#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "tools/carunit-sim/DriveModel.h"
#include "tools/carunit-sim/Step.h"

namespace tavrel::sim {

struct ScenarioInfo {
  std::string_view name;
  std::string_view description;
};

// Every built-in scenario, in the order --list prints them.
std::span<const ScenarioInfo> Scenarios();
bool IsScenarioName(std::string_view name);

// Builds the steps of the built-in scenarios. One builder serves a whole run, so the car
// drives on from where the previous vehicle scenario left it.
class ScenarioBuilder {
 public:
  int routeSeconds = 180;  // length of the satellite route
  int demoSeconds = 60;    // length of the demo

  // Appends the named scenario's steps; false for an unknown name.
  bool Build(std::string_view name, std::vector<Step>& out);

  // The demo from second `from` (inclusive) to `to`, so a long demo is built piece by piece.
  void BuildDemo(int from, int to, std::vector<Step>& out);

 private:
  void Route(int seconds, std::vector<Step>& out);
  void DeadReckoningStretch(std::vector<Step>& out);
  void NoDataCommands(std::vector<Step>& out);

  DriveModel drive_;
  int leg_ = -1;
  double legLeft_ = -1;
};

}  // namespace tavrel::sim
