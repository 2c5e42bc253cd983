#include "check/CheckReport.h"

namespace tavrel {

std::string FormatCheckReport(const std::vector<CheckLine>& lines) {
  std::string report;
  for (const CheckLine& line : lines) {
    report += line.mark == CheckMark::Ok ? "OK " : line.mark == CheckMark::Ng ? "NG " : "-- ";
    report += line.id;
    report += ": ";
    // A line is one line, whatever a device name or a path holds.
    for (char c : line.text) report += c == '\n' || c == '\r' ? ' ' : c;
    report += '\n';
  }
  return report;
}

int CheckExitCode(const std::vector<CheckLine>& lines) {
  for (const CheckLine& line : lines) {
    if (line.mark == CheckMark::Ng) return 1;
  }
  return 0;
}

}  // namespace tavrel
