#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace tavrel {

// Where the settings file may live, as the system reports it. Paths are UTF-8 with '\' as
// separator; an empty text means "not available".
class SettingsFolders {
 public:
  virtual ~SettingsFolders() = default;
  // The per-user roaming application-data folder (created by the system when missing).
  virtual std::string AppDataFolder() = 0;
  // The directory of the program's executable, without a trailing backslash.
  virtual std::string ExecutableDirectory() = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // One level, default security; the result is not looked at.
  virtual void CreateFolder(const std::string& path) = 0;
};

inline constexpr std::string_view MakerFolderName = "Tavrel";
inline constexpr std::string_view SettingsFileName = "tavrel_config.ini";
// The longest path the program hands to the system: MAX_PATH (260) less the terminator,
// counted in UTF-16 units.
inline constexpr size_t MaxPathLength = 259;

// Fixes the settings file's path: application-data folder + "\Tavrel" (created when missing)
// + "\tavrel_config.ini"; without an application-data folder, or when that path would be too
// long, the executable's directory + "\tavrel_config.ini". Empty when neither fits: the
// program then runs on its code defaults.
std::string ChooseSettingsPath(SettingsFolders& folders);

// Length of a UTF-8 text in UTF-16 units.
size_t Utf16Length(std::string_view utf8);

// SHGetSpecialFolderPathW(CSIDL_APPDATA, create), GetModuleFileNameW, GetFileAttributesW and
// CreateDirectoryW, each with MAX_PATH buffers. Windows only.
std::unique_ptr<SettingsFolders> CreateSettingsFolders();

}  // namespace tavrel
