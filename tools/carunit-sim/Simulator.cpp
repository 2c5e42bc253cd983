#include "tools/carunit-sim/Simulator.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/carunit-sim/Scenarios.h"
#include "tools/carunit-sim/Script.h"

namespace tavrel::sim {

namespace {

bool ParseNumber(std::string_view text, long long low, long long high, long long& out) {
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  out = v;
  return true;
}

bool ParseInt(std::string_view text, int low, int high, int& out) {
  long long v;
  if (!ParseNumber(text, low, high, v)) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseHandshakeStep(std::string_view text, int& step) {
  return ParseInt(text, 1, 22, step) && (step == 1 || step == 21 || step == 22);
}

}  // namespace

std::string UsageText() {
  return std::string(
             "usage: carunit-sim --connect HOST:PORT [--scenario NAME]... [--script FILE]... [options]\n"
             "Stands in for the car unit: connects to the host over TCP, answers its handshake,\n"
             "then plays the scenarios and scripts in the order given (default: handshake).\n"
             "\n"
             "  --connect HOST:PORT       the host (an IPv4 address or localhost)\n"
             "  --scenario NAME[,NAME]    a built-in scenario (listed below); may be repeated\n"
             "  --script FILE             a script of frames (see README.md); may be repeated\n"
             "  --reject-once STEP[:KIND] send a wrong first reply to handshake step 1, 21 or 22;\n"
             "                            KIND command, checksum or short (default: command for\n"
             "                            step 1, checksum for 21 and 22)\n"
             "  --split-reply STEP        send the reply to step 1, 21 or 22 in two writes first\n"
             "                            (both parts must be rejected), then whole\n"
             "  --timeout MS              wait for an awaited frame (default 15000)\n"
             "  --quiet MS                a dropped frame must stay unanswered this long (300)\n"
             "  --silence-timeout MS      silent: wait for Step1Frame, then for the close (30000)\n"
             "  --connect-timeout MS      keep trying to connect this long (default 10000)\n"
             "  --speedup F               divide every delay between frames by F (default 1)\n"
             "  --seconds N               length of the demo scenario, 0 for no end (default 60)\n"
             "  --route-seconds N         length of the satellite route (default 180)\n"
             "  --list                    list the scenarios and exit\n"
             "  --help                    this text\n"
             "\n"
             "Exit codes: 0 all checks passed, 1 a check failed, 2 usage or script error,\n"
             "3 no connection.\n"
             "\n"
             "Scenarios:\n") +
         ScenarioListText();
}

std::string ScenarioListText() {
  std::string out;
  for (const ScenarioInfo& s : Scenarios()) {
    out += std::string(s.name);
    out.append(s.name.size() < 16 ? 16 - s.name.size() : 1, ' ');
    out += std::string(s.description) + "\n";
  }
  return out;
}

bool ParseOptions(std::span<const std::string> args, SimOptions& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string opt = args[i], value;
    bool inlineValue = false;
    if (auto eq = opt.find('='); opt.starts_with("--") && eq != std::string::npos) {
      value = opt.substr(eq + 1);
      opt.resize(eq);
      inlineValue = true;
    }
    auto needValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        error = opt + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto bad = [&](const std::string& what) {
      error = "bad value for " + opt + ": '" + value + "' (" + what + ")";
      return false;
    };

    if (opt == "--help" || opt == "-h") {
      o.help = true;
    } else if (opt == "--list") {
      o.list = true;
    } else if (opt == "--connect") {
      if (!needValue()) return false;
      auto colon = value.rfind(':');
      int port;
      if (colon == std::string::npos || colon == 0 ||
          !ParseInt(std::string_view(value).substr(colon + 1), 1, 65535, port))
        return bad("HOST:PORT");
      o.host = value.substr(0, colon);
      if (o.host == "localhost") o.host = "127.0.0.1";
      o.port = static_cast<std::uint16_t>(port);
    } else if (opt == "--scenario") {
      if (!needValue()) return false;
      std::string_view rest = value;
      while (true) {
        auto comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        if (!FindScenario(name)) return bad("no such scenario; see --list");
        o.plan.push_back({PlanItem::Scenario, std::string(name)});
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
      }
    } else if (opt == "--script") {
      if (!needValue()) return false;
      if (value.empty()) return bad("a file");
      o.plan.push_back({PlanItem::Script, value});
    } else if (opt == "--reject-once") {
      if (!needValue()) return false;
      auto colon = value.find(':');
      int step;
      if (!ParseHandshakeStep(std::string_view(value).substr(0, colon), step)) return bad("step 1, 21 or 22");
      ReplyFault fault = step == 1 ? ReplyFault::WrongCommand : ReplyFault::BadChecksum;
      if (colon != std::string::npos) {
        std::string kind = value.substr(colon + 1);
        if (kind == "command")
          fault = ReplyFault::WrongCommand;
        else if (kind == "checksum")
          fault = ReplyFault::BadChecksum;
        else if (kind == "short")
          fault = ReplyFault::Short;
        else
          return bad("kind command, checksum or short");
      }
      o.session.rejectOnce[step] = fault;
    } else if (opt == "--split-reply") {
      if (!needValue()) return false;
      int step;
      if (!ParseHandshakeStep(value, step)) return bad("step 1, 21 or 22");
      o.session.splitReply.insert(step);
    } else if (opt == "--timeout" || opt == "--quiet" || opt == "--silence-timeout" || opt == "--connect-timeout") {
      if (!needValue()) return false;
      int ms;
      if (!ParseInt(value, 0, 24 * 3600 * 1000, ms)) return bad("milliseconds");
      if (opt == "--timeout")
        o.session.replyTimeoutMs = ms;
      else if (opt == "--quiet")
        o.session.quietMs = ms;
      else if (opt == "--silence-timeout")
        o.session.silenceTimeoutMs = ms;
      else
        o.session.connectTimeoutMs = ms;
    } else if (opt == "--speedup") {
      if (!needValue()) return false;
      char* end = nullptr;
      double f = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || !(f >= 0.01 && f <= 10000)) return bad("0.01 to 10000");
      o.session.speedup = f;
    } else if (opt == "--seconds") {
      if (!needValue()) return false;
      if (!ParseInt(value, 0, 7 * 24 * 3600, o.demoSeconds)) return bad("seconds");
    } else if (opt == "--route-seconds") {
      if (!needValue()) return false;
      if (!ParseInt(value, 1, 24 * 3600, o.routeSeconds)) return bad("seconds");
    } else {
      error = "unknown option '" + args[i] + "'";
      return false;
    }
  }
  if (!o.help && !o.list && o.host.empty()) {
    error = "--connect HOST:PORT is required";
    return false;
  }
  return true;
}

int RunSimulator(const SimOptions& options, LineSink& log) {
  // Scripts are read and checked before anything goes on the wire.
  std::vector<std::vector<Step>> scripts(options.plan.size());
  for (std::size_t i = 0; i < options.plan.size(); ++i) {
    if (options.plan[i].kind != PlanItem::Script) continue;
    std::ifstream file(options.plan[i].name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    if (!file) {
      log.Line("fail cannot read script " + options.plan[i].name);
      return ExitUsage;
    }
    if (!ParseScript(text.str(), scripts[i], error)) {
      log.Line("fail script " + options.plan[i].name + ": " + error);
      return ExitUsage;
    }
  }

  if (!SocketStartup()) {
    log.Line("fail sockets unavailable");
    return ExitNoConnection;
  }
  struct Cleanup {
    ~Cleanup() { SocketCleanup(); }
  } cleanup;

  const std::string host = options.host;
  const std::uint16_t port = options.port;
  Session session([host, port] { return ConnectTcp(host.c_str(), port); }, host + ":" + std::to_string(port),
                  options.session, log);
  if (!session.Connect()) return ExitNoConnection;
  if (!session.Handshake()) return ExitCheckFailed;

  ScenarioBuilder builder;
  builder.demoSeconds = options.demoSeconds;
  builder.routeSeconds = options.routeSeconds;
  for (std::size_t i = 0; i < options.plan.size(); ++i) {
    const PlanItem& item = options.plan[i];
    bool ok = true;
    if (item.kind == PlanItem::Script) {
      log.Line("info script " + item.name);
      ok = session.Run(scripts[i]);
    } else if (item.name == "demo") {
      // Built a minute at a time, so that a long demo never holds all of its frames.
      log.Line("info scenario demo");
      for (int from = 0; ok && (options.demoSeconds == 0 || from < options.demoSeconds); from += 60) {
        std::vector<Step> steps;
        int to = options.demoSeconds == 0 ? from + 60 : std::min(from + 60, options.demoSeconds);
        builder.BuildDemo(from, to, steps);
        ok = session.Run(steps);
      }
    } else {
      log.Line("info scenario " + item.name);
      std::vector<Step> steps;
      builder.Build(item.name, steps);
      ok = session.Run(steps);
    }
    if (!ok) return ExitCheckFailed;
  }
  session.Close();
  log.Line("info done: all checks passed");
  return ExitOk;
}

StdoutLineSink::StdoutLineSink() { PrepareStdout(); }

void StdoutLineSink::Line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tavrel::sim
