#include "settings/SettingsPath.h"

#include <windows.h>
#include <shlobj.h>

#include "base/WideText.h"

namespace tavrel {
namespace {

class SystemSettingsFolders final : public SettingsFolders {
 public:
  std::string AppDataFolder() override {
    wchar_t buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, TRUE)) return {};
    buffer[MAX_PATH - 1] = L'\0';
    return Narrow(buffer);
  }

  std::string ExecutableDirectory() override {
    wchar_t buffer[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A full buffer means the path was cut: no usable directory.
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring_view path(buffer, length);
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring_view::npos) return {};
    return Narrow(path.substr(0, slash));
  }

  bool FolderExists(const std::string& path) override {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  void CreateFolder(const std::string& path) override { CreateDirectoryW(Widen(path).c_str(), nullptr); }
};

}  // namespace

std::unique_ptr<SettingsFolders> CreateSettingsFolders() { return std::make_unique<SystemSettingsFolders>(); }

}  // namespace tavrel
