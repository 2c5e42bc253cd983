#include "settings/DefaultSettings.h"

#include <windows.h>

#include "base/Texts_win32.h"
#include "base/WideText.h"
#include "res/resource.h"

namespace tavrel {
namespace {

class SystemSettingsFileAccess final : public SettingsFileAccess {
 public:
  bool OpenForReading(const std::string& path) override {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  bool CreateWithBytes(const std::string& path, std::string_view bytes) override {
    std::wstring widePath = Widen(path);
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool complete = true;
    while (!bytes.empty()) {
      DWORD written = 0;
      DWORD chunk = static_cast<DWORD>(bytes.size() < 0x10000 ? bytes.size() : 0x10000);
      if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
        complete = false;
        break;
      }
      bytes.remove_prefix(written);
    }
    CloseHandle(file);
    // A half-written default file would hide the defaults for good: the next start would
    // find it and keep it.
    if (!complete) DeleteFileW(widePath.c_str());
    return complete;
  }
};

}  // namespace

std::unique_ptr<SettingsFileAccess> CreateSettingsFileAccess() { return std::make_unique<SystemSettingsFileAccess>(); }

std::string_view LoadDefaultSettingsText() {
  DWORD size = 0;
  const void* bytes = FindLanguageResource(L"TXT", IDR_DEFAULT_INI, &size);
  if (!bytes) return {};
  return std::string_view(static_cast<const char*>(bytes), size);
}

}  // namespace tavrel
