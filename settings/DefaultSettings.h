#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace tavrel {

// The settings file on disk, as far as start-up needs it.
class SettingsFileAccess {
 public:
  virtual ~SettingsFileAccess() = default;
  // Opens path for reading and closes it again. True when that worked.
  virtual bool OpenForReading(const std::string& path) = 0;
  // Creates path only when no file of that name exists, and writes bytes to it unchanged.
  // False when the file could not be created or written; a file it created but could not
  // fill is removed again, so a later start tries anew.
  virtual bool CreateWithBytes(const std::string& path, std::string_view bytes) = 0;
};

enum class DefaultSettingsResult {
  Existing,    // the file could be opened: it was left as it is, whatever it holds
  Written,     // there was none: the default text was written
  NotWritten,  // neither: the program goes on with the code defaults
};

// Makes sure the settings file exists: when opening iniPath for reading fails, writes
// defaultText to it byte for byte. A file that exists but cannot be opened for reading is
// never emptied or replaced.
DefaultSettingsResult EnsureDefaultSettingsFile(SettingsFileAccess& files, const std::string& iniPath,
                                                std::string_view defaultText);

// CreateFileW, WriteFile and DeleteFileW on real files. Windows only.
std::unique_ptr<SettingsFileAccess> CreateSettingsFileAccess();

// The default settings text: the bytes of resource "TXT" 133 of the program's module
// (Shift-JIS, CR LF line ends, no terminator). Empty when the resource is missing. Windows only.
std::string_view LoadDefaultSettingsText();

}  // namespace tavrel
