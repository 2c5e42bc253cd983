#pragma once
#include <string_view>

namespace tavrel {

// The support log as the threads see it: one line per event, stamped with the moment it was
// added. Adding never blocks and never allocates, so any thread may log, the connection
// worker included; a line that finds no room is only counted.
class SupportLog {
 public:
  // Channel 0 writes every line. On channels 1 to ChannelCount - 1 a line is written only
  // when it differs from the last one written on that channel (a status line that changed).
  static constexpr int ChannelCount = 8;

  virtual ~SupportLog() = default;
  virtual void Add(int channel, std::string_view text) = 0;
  void Write(std::string_view text) { Add(0, text); }
  // Puts every line added so far on the disk before it returns (within a bound), for the
  // moments after which the PC may lose its power: a link's end, a power action, the quit.
  // Blocks the caller, unlike Add.
  virtual void Flush() {}
};

// Formats with the printf rules into a buffer on the stack and writes the line; a text too
// long for a line is cut. Does nothing without a log. Never allocates.
void WriteLogLine(SupportLog* log, const char* format, ...);

// Flush, when there is a log.
inline void FlushLog(SupportLog* log) {
  if (log) log->Flush();
}

}  // namespace tavrel
