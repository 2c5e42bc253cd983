#pragma once
#include <map>
#include <string>

#include "autostart/LogonTask.h"

namespace tavrel::testing {

inline constexpr char ThisProgram[] = "C:\\Program Files\\Tavrel\\tavrel.exe";

// The Task Scheduler as the commands see it: one task that exists or not, starting the
// command it holds, or every call failing with one code.
class FakeLogonTask : public LogonTask {
 public:
  bool registered = false;
  std::string command = std::string("\"") + ThisProgram + "\"";
  TaskStatus failure = TaskOk;
  int calls = 0;

  TaskStatus Find(std::string& taskCommand) override {
    calls++;
    taskCommand.clear();
    if (failure != TaskOk) return failure;
    if (!registered) return TaskNotFound;
    taskCommand = command;
    return TaskOk;
  }
  std::string ProgramPath() override { return ThisProgram; }
  // Where each program lies; anything not named is protected.
  std::map<std::string, ProgramPlace> places;
  ProgramPlace PlaceOf(const std::string& programPath) override {
    auto found = places.find(programPath);
    return found == places.end() ? ProgramPlace::Protected : found->second;
  }
  TaskStatus Register() override {
    calls++;
    if (failure != TaskOk) return failure;
    registered = true;
    command = std::string("\"") + ThisProgram + "\"";
    return TaskOk;
  }
  TaskStatus Remove() override {
    calls++;
    if (failure != TaskOk) return failure;
    if (!registered) return TaskNotFound;
    registered = false;
    return TaskOk;
  }
};

}  // namespace tavrel::testing
