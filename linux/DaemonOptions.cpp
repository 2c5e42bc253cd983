#include "linux/DaemonOptions.h"

namespace tavrel {

DaemonOptions ParseDaemonOptions(const std::vector<std::string>& args) {
  DaemonOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--link-tcp") {
      const std::string value = i + 1 < args.size() ? args[++i] : std::string();
      unsigned long port = 0;
      bool digits = !value.empty() && value.size() <= 5;
      for (char c : value) digits = digits && c >= '0' && c <= '9';
      if (digits) port = std::stoul(value);
      if (!digits || port < 1 || port > 65535) {
        options.error = "--link-tcp needs a port from 1 to 65535, not \"" + value + "\"";
        return options;
      }
      options.linkTcpPort = static_cast<std::uint16_t>(port);
    } else {
      options.error = "unknown argument \"" + arg + "\"";
      return options;
    }
  }
  return options;
}

}  // namespace tavrel
