#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "autostart/AutostartCommand.h"

namespace tavrel {

// What the command line asks of this run.
struct StartOptions {
  // 0: the car unit over Bluetooth; otherwise loopback TCP on this port (development).
  std::uint16_t linkTcpPort = 0;
  // "--autostart on|off": register or remove the logon task, then end without a window.
  AutostartRequest autostart = AutostartRequest::None;
  // "--quit": end every running copy, then end without a window.
  bool quit = false;
  // "--settings": open the settings window (in the copy that runs already, if any).
  bool openSettings = false;
  // "--check --out FILE": the check of the PC, its report written to FILE (UTF-8) without a
  // window.
  bool check = false;
  // "--check" without "--out": the check window (in the copy that runs already, if any).
  bool openCheck = false;
  std::string checkOut;
  // "--out" without a file name after it.
  bool checkOutMissing = false;
};

// The program's arguments, the first being the program itself.
StartOptions ParseCommandLine(const std::vector<std::string>& args);

// The development transport: "--link-tcp PORT" among the program's arguments (the first
// argument, the program itself, is skipped) selects loopback TCP on that port in place of
// Bluetooth. A port that is not a whole number from 1 to 65535 is no port.
std::optional<std::uint16_t> FindLinkTcpPort(const std::vector<std::string>& args);

// "--autostart on" or "--autostart off" among the program's arguments (the value in any
// case); "--autostart" with any other value, or none, is Invalid.
AutostartRequest FindAutostartRequest(const std::vector<std::string>& args);

}  // namespace tavrel
