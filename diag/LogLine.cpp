#include "diag/LogLine.h"

#include <cstdio>

namespace tavrel {
namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || IsBreak(c); }

}  // namespace

std::string FormatLogLine(const LocalTime& time, std::string_view text) {
  char stamp[40];
  int length = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", time.year, time.month,
                             time.day, time.hour, time.minute, time.second, time.millisecond);
  std::string line(stamp, static_cast<std::size_t>(length));
  line.reserve(line.size() + text.size() + 2);
  const std::size_t textStart = line.size();
  for (std::size_t i = 0; i < text.size();) {
    if (IsBlank(text[i])) {
      std::size_t end = i;
      bool hasBreak = false;
      while (end < text.size() && IsBlank(text[end])) hasBreak |= IsBreak(text[end++]);
      if (!hasBreak) {
        line.append(text.substr(i, end - i));
      } else if (line.size() > textStart && end < text.size()) {
        line += ' ';
      }
      i = end;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i++]);
    line += (c < 0x20 && c != '\t') || c == 0x7F ? '?' : static_cast<char>(c);
  }
  line += "\r\n";
  return line;
}

}  // namespace tavrel
