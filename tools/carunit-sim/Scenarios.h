#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "tools/carunit-sim/DriveModel.h"
#include "tools/carunit-sim/Step.h"

namespace tavrel::sim {

class ScenarioBuilder;

struct ScenarioInfo {
  std::string_view name;
  std::string_view description;
  void (*build)(ScenarioBuilder&, std::vector<Step>&);  // appends the scenario's steps
};

// Every built-in scenario, in the order --list prints them.
std::span<const ScenarioInfo> Scenarios();
const ScenarioInfo* FindScenario(std::string_view name);  // nullptr for an unknown name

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

  // Vehicle-data parts; the car drives on from where the last one left it.
  void Route(int seconds, std::vector<Step>& out);
  void DeadReckoningStretch(std::vector<Step>& out);
  void NoDataCommands(std::vector<Step>& out);

 private:
  DriveModel drive_;
  int leg_ = -1;
  double legLeft_ = -1;
};

}  // namespace tavrel::sim
