#include "settings/DefaultSettings.h"

namespace tavrel {

DefaultSettingsResult EnsureDefaultSettingsFile(SettingsFileAccess& files, const std::string& iniPath,
                                                std::string_view defaultText) {
  if (iniPath.empty()) return DefaultSettingsResult::NotWritten;
  if (files.OpenForReading(iniPath)) return DefaultSettingsResult::Existing;
  // Creation refuses an existing file, so a file we may not read is never overwritten.
  return files.CreateWithBytes(iniPath, defaultText) ? DefaultSettingsResult::Written
                                                     : DefaultSettingsResult::NotWritten;
}

}  // namespace tavrel
