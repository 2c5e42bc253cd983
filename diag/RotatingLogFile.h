#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "diag/LogClock.h"
#include "diag/LogFile.h"

namespace tavrel {

// The support log's file with its one older generation: once the next line would take the
// file past the limit, it becomes path + ".1" (replacing an older one) and a new file starts.
// The file never grows past twice the limit: while that rename fails (the older file held open
// by a viewer) it is tried again at most once a minute, and at twice the limit the file starts
// afresh with a line that says so. A file that cannot be opened or written is tried again at
// the next line; the lines meanwhile are counted, and the first line that can be written again
// is preceded by their number. A line cut by a failed write gets its line end first.
class RotatingLogFile {
 public:
  static constexpr std::uint64_t DefaultLimitBytes = 1 << 20;
  static constexpr std::int64_t RenameRetryMs = 60000;

  RotatingLogFile(LogFile& file, LogClock& clock, std::string path, std::uint64_t limitBytes)
      : file_(file), clock_(clock), path_(std::move(path)), limitBytes_(limitBytes) {}
  ~RotatingLogFile();
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  // Appends one whole line, ending in CR LF; false when it was not written.
  bool Write(std::string_view line);
  // Puts what was written on the disk; false when nothing is open or the system refused.
  bool Sync();

 private:
  bool Open();
  void Rotate(std::size_t incoming);
  bool Append(std::string_view bytes);
  bool Note(const char* text);
  bool Lost();

  LogFile& file_;
  LogClock& clock_;
  std::string path_;
  std::uint64_t limitBytes_;
  bool open_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t lost_ = 0;
  // Where a failed append began and how long it was, to find a line it cut.
  bool cut_ = false;
  std::uint64_t cutFrom_ = 0, cutLength_ = 0;
  bool renameFailed_ = false;
  std::int64_t renameFailedMs_ = 0;
};

}  // namespace tavrel
