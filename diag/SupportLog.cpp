#include "diag/SupportLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "diag/LogQueue.h"

namespace tavrel {

void WriteLogLine(SupportLog* log, const char* format, ...) {
  if (!log) return;
  // Longer than a slot's text, so that the queue cuts it at a character, not vsnprintf.
  char line[2 * LogEntry::TextCapacity];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  log->Write(std::string_view(line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1)));
}

}  // namespace tavrel
