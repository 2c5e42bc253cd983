#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

// What tavreld's command line asks of this run.
struct DaemonOptions {
  // 0: the car unit through bluetoothd; otherwise loopback TCP on this port (development).
  std::uint16_t linkTcpPort = 0;
  bool help = false;
  bool version = false;
  // "--check": the check of this PC on standard output, beside a running service.
  bool check = false;
  // Not empty when the arguments are wrong: what is wrong.
  std::string error;
};

// "--link-tcp PORT" (a whole number from 1 to 65535), "--check", "--help", "--version"; anything else is
// an error.
// The first argument, the program itself, is skipped.
DaemonOptions ParseDaemonOptions(const std::vector<std::string>& args);

// The usage text is TextId::DaemonUsage (base/Texts.h).

}  // namespace tavrel
