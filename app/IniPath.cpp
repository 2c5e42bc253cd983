#include "app/IniPath.h"

namespace tavrel {

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four-byte sequences become surrogate pairs
  }
  return units;
}

std::string ChooseIniPath(IniFolders& folders) {
  const std::string fileTail = "\\" + std::string(kIniFileName);
  std::string appData = folders.AppDataFolder();
  if (!appData.empty()) {
    std::string folder = appData + "\\" + std::string(kMakerFolderName);
    // A path that would not fit the system's buffers counts as unavailable.
    if (Utf16Length(folder + fileTail) <= kMaxPathLength) {
      if (!folders.FolderExists(folder)) folders.CreateFolder(folder);
      return folder + fileTail;
    }
  }
  std::string exeDir = folders.ExecutableDirectory();
  if (!exeDir.empty() && Utf16Length(exeDir + fileTail) <= kMaxPathLength) return exeDir + fileTail;
  return {};
}

}  // namespace tavrel
