#include "settings/SettingsFile.h"

#include <windows.h>

#include "base/WideText.h"

namespace tavrel {
namespace {

class WindowsSettingsFileSteps final : public SettingsFileSteps {
 public:
  ~WindowsSettingsFileSteps() override {
    if (temp_ != INVALID_HANDLE_VALUE) CloseHandle(temp_);
  }

  ReadResult ReadAll(const std::string& path, std::string& bytes) override {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? ReadResult::Missing : ReadResult::Failed;
    }
    bytes.clear();
    char buffer[4096];
    DWORD read = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0)
      bytes.append(buffer, read);
    CloseHandle(file);
    return ok ? ReadResult::Read : ReadResult::Failed;
  }

  bool CreateTemp(const std::string& path) override {
    temp_ = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return temp_ != INVALID_HANDLE_VALUE;
  }

  bool WriteTemp(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(temp_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) {
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool FlushTemp() override { return FlushFileBuffers(temp_) != FALSE; }

  bool CloseTemp() override {
    HANDLE file = temp_;
    temp_ = INVALID_HANDLE_VALUE;
    return file != INVALID_HANDLE_VALUE && CloseHandle(file) != FALSE;
  }

  bool MoveOver(const std::string& from, const std::string& to) override {
    return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           FALSE;
  }

  void Remove(const std::string& path) override { DeleteFileW(Widen(path).c_str()); }

 private:
  HANDLE temp_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<SettingsFileSteps> CreateSettingsFileSteps() { return std::make_unique<WindowsSettingsFileSteps>(); }

}  // namespace tavrel
