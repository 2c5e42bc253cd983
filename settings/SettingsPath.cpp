#include "settings/SettingsPath.h"

namespace tavrel {

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four-byte sequences become surrogate pairs
  }
  return units;
}

std::string ChooseSettingsPath(SettingsFolders& folders) {
  const std::string fileTail = "\\" + std::string(SettingsFileName);
  std::string appData = folders.AppDataFolder();
  if (!appData.empty()) {
    std::string folder = appData + "\\" + std::string(MakerFolderName);
    // A path that would not fit the system's buffers counts as unavailable.
    if (Utf16Length(folder + fileTail) <= MaxPathLength) {
      if (!folders.FolderExists(folder)) folders.CreateFolder(folder);
      return folder + fileTail;
    }
  }
  std::string exeDir = folders.ExecutableDirectory();
  if (!exeDir.empty() && Utf16Length(exeDir + fileTail) <= MaxPathLength) return exeDir + fileTail;
  return {};
}

}  // namespace tavrel
