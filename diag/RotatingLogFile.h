#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "diag/LogFile.h"

namespace tavrel {

// The support log's file with its one older generation: once the next line would take the
// file past the limit, it becomes path + ".1" (replacing an older one) and a new file starts.
// A file that cannot be opened or written is tried again at the next line; the lines meanwhile
// are lost, and nothing else happens.
class RotatingLogFile {
 public:
  static constexpr std::uint64_t DefaultLimitBytes = 1 << 20;

  RotatingLogFile(LogFile& file, std::string path, std::uint64_t limitBytes)
      : file_(file), path_(std::move(path)), limitBytes_(limitBytes) {}
  ~RotatingLogFile();
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  // Appends one whole line; false when it was not written.
  bool Write(std::string_view line);

 private:
  void Rotate();

  LogFile& file_;
  std::string path_;
  std::uint64_t limitBytes_;
  bool open_ = false;
  std::uint64_t size_ = 0;
};

}  // namespace tavrel
