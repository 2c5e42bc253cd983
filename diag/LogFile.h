#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavrel {

// The file under the support log: one file open at a time, appended to. Paths are UTF-8.
class LogFile {
 public:
  virtual ~LogFile() = default;
  // Opens path for appending, creating it when missing (others may read it meanwhile); size
  // gets the bytes it holds already. False when it cannot be opened.
  virtual bool Open(const std::string& path, std::uint64_t& size) = 0;
  // Opens path emptied, creating it when missing: the file starts afresh.
  virtual bool OpenEmpty(const std::string& path) = 0;
  // False when not every byte was written.
  virtual bool Append(std::string_view bytes) = 0;
  // Puts what was appended on the disk, for lines that must outlive a power cut.
  virtual bool Sync() = 0;
  virtual void Close() = 0;
  // Renames the closed file from to to, replacing an older to.
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
};

// CreateFileW, WriteFile, FlushFileBuffers and MoveFileExW (MOVEFILE_REPLACE_EXISTING) on
// Windows; open, write, fsync and rename elsewhere.
std::unique_ptr<LogFile> CreateLogFile();

}  // namespace tavrel
