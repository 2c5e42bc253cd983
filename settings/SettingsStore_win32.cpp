#include "settings/SettingsStore.h"

#include <windows.h>

#include "base/WideText.h"
#include "settings/SettingsFile.h"

namespace tavrel {
namespace {

class FileSettingsStore final : public SettingsStore {
 public:
  explicit FileSettingsStore(const std::string& iniPath) : path_(Widen(iniPath)) {}

  int ReadInt(std::string_view section, std::string_view key, int codeDefault) override {
    // Without a path the profile functions would fall back to win.ini.
    if (path_.empty()) return codeDefault;
    return static_cast<int>(
        GetPrivateProfileIntW(Widen(section).c_str(), Widen(key).c_str(), codeDefault, path_.c_str()));
  }

  std::string ReadText(std::string_view section, std::string_view key, std::string_view codeDefault) override {
    if (path_.empty()) return std::string(codeDefault);
    std::wstring buffer(4096, L'\0');
    DWORD length = GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(codeDefault).c_str(),
                                            buffer.data(), static_cast<DWORD>(buffer.size()), path_.c_str());
    buffer.resize(length);
    return Narrow(buffer);
  }

  bool WriteInt(std::string_view section, std::string_view key, int value) override {
    // Not WritePrivateProfileStringW: it rewrites the file in place, and a power cut (a car PC
    // loses power with the ignition) could leave it empty.
    if (path_.empty()) return false;
    auto steps = CreateSettingsFileSteps();
    SaveResult result =
        SaveSettings(*steps, Narrow(path_), {{std::string(section), std::string(key), std::to_string(value)}});
    return result == SaveResult::Saved || result == SaveResult::Unchanged;
  }

 private:
  std::wstring path_;
};

}  // namespace

std::unique_ptr<SettingsStore> CreateSettingsStore(const std::string& iniPath) {
  return std::make_unique<FileSettingsStore>(iniPath);
}

}  // namespace tavrel
