#include "app/CommandLine.h"

#include <cctype>

namespace tavrel {

std::optional<std::uint16_t> FindLinkTcpPort(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i + 1 < args.size(); i++) {
    if (args[i] != "--link-tcp") continue;
    const std::string& text = args[i + 1];
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned port = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
  }
  return std::nullopt;
}

AutostartRequest FindAutostartRequest(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); i++) {
    if (args[i] != "--autostart") continue;
    if (i + 1 == args.size()) return AutostartRequest::Invalid;
    std::string value = args[i + 1];
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value == "on") return AutostartRequest::On;
    if (value == "off") return AutostartRequest::Off;
    return AutostartRequest::Invalid;
  }
  return AutostartRequest::None;
}

StartOptions ParseCommandLine(const std::vector<std::string>& args) {
  StartOptions options;
  bool outNamed = false;
  options.linkTcpPort = FindLinkTcpPort(args).value_or(0);
  options.autostart = FindAutostartRequest(args);
  for (std::size_t i = 1; i < args.size(); i++) {
    options.quit = options.quit || args[i] == "--quit";
    options.openSettings = options.openSettings || args[i] == "--settings";
    options.check = options.check || args[i] == "--check";
    if (args[i] == "--out") {
      outNamed = true;
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1].rfind("--", 0) != 0) {
        options.checkOut = args[++i];
      } else {
        options.checkOutMissing = true;
      }
    }
  }
  options.openCheck = options.check && !outNamed;
  return options;
}

}  // namespace tavrel
