#include "app/DefaultIni.h"

namespace tavrel {

DefaultIniResult EnsureDefaultIniFile(IniFileAccess& files, const std::string& iniPath, std::string_view defaultText) {
  if (iniPath.empty()) return DefaultIniResult::NotWritten;
  if (files.OpenForReading(iniPath)) return DefaultIniResult::Existing;
  // Creation refuses an existing file, so a file we may not read is never overwritten.
  return files.CreateWithBytes(iniPath, defaultText) ? DefaultIniResult::Written : DefaultIniResult::NotWritten;
}

}  // namespace tavrel
