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

inline constexpr const char* DaemonUsage =
    "usage: tavreld [--link-tcp PORT] [--check] [--version] [--help]\n"
    "  Serves the car unit through bluetoothd (an RFCOMM profile). Settings:\n"
    "  $XDG_CONFIG_HOME/tavrel/tavrel_config.ini (else ~/.config/tavrel/tavrel_config.ini).\n"
    "  --link-tcp PORT  the car unit over 127.0.0.1:PORT instead (carunit-sim, development)\n"
    "  --check          checks this PC (bluetoothd, the car unit, uinput, ports, ...), one\n"
    "                   line per item; exit code 1 when any line is NG\n"
    "  --version        prints the version and ends\n"
    "  -h, --help       prints this text and ends\n";

}  // namespace tavrel
