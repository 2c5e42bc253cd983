#include "linux/SettingsLocation.h"

#include <cerrno>
#include <sys/stat.h>

#include "settings/SettingsPath.h"

namespace tavrel {

std::string LinuxSettingsPath(const char* xdgConfigHome, const char* home) {
  std::string folder;
  if (xdgConfigHome && xdgConfigHome[0] == '/') {
    folder = xdgConfigHome;
  } else if (home && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return {};
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/tavrel/" + std::string(SettingsFileName);
}

bool CreateSettingsFolder(const std::string& iniPath) {
  std::size_t slash = iniPath.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  std::string folder = iniPath.substr(0, slash);
  for (std::size_t next = 1; next != std::string::npos;) {
    next = folder.find('/', next + 1);
    std::string part = folder.substr(0, next);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace tavrel

namespace tavrel {

int ReadRfcommChannel(SettingsStore& settings) {
  int channel = settings.ReadInt("config", "rfcomm_channel", DefaultRfcommChannel);
  return channel >= 1 && channel <= 30 ? channel : DefaultRfcommChannel;
}

}  // namespace tavrel
