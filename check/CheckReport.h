#pragma once
#include <string>
#include <vector>

namespace tavrel {

// One line of the check: what was found and, when it is wrong, what to do about it.
enum class CheckMark { Ok, Ng, None };  // None: not applicable here, or not set

struct CheckLine {
  CheckMark mark = CheckMark::None;
  std::string id;    // stable: "bluetooth-radio", "nmea-port", ...
  std::string text;  // in the program's language, one sentence of advice for an NG
  bool operator==(const CheckLine&) const = default;
};

// "OK|NG|-- <id>: <text>", one line each, LF after every line; the same on both platforms.
std::string FormatCheckReport(const std::vector<CheckLine>& lines);

// 1 when any line is NG, else 0: the exit code of the check run from a command line.
int CheckExitCode(const std::vector<CheckLine>& lines);

}  // namespace tavrel
