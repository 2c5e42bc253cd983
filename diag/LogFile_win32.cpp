#include "diag/LogFile.h"

#include <windows.h>

#include "base/WideText.h"

namespace tavrel {
namespace {

class Win32LogFile final : public LogFile {
 public:
  ~Win32LogFile() override { Close(); }
  bool Open(const std::string& path, std::uint64_t& size) override {
    Close();
    // Appending only; a reader (an editor, a support tool) may keep the file open meanwhile,
    // and the rotation may rename it under that reader.
    handle_ =
        ::CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER bytes{};
    if (!::GetFileSizeEx(handle_, &bytes)) {
      Close();
      return false;
    }
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return true;
  }
  bool OpenEmpty(const std::string& path) override {
    Close();
    // Written from the start by this process alone, so plain writes append.
    handle_ = ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
  }
  bool Append(std::string_view bytes) override {
    while (handle_ != INVALID_HANDLE_VALUE && !bytes.empty()) {
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) {
        return false;
      }
      bytes.remove_prefix(written);
    }
    return handle_ != INVALID_HANDLE_VALUE;
  }
  bool Sync() override { return handle_ != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle_) != 0; }
  void Close() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  bool Replace(const std::string& from, const std::string& to) override {
    return ::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::unique_ptr<LogFile> CreateLogFile() { return std::make_unique<Win32LogFile>(); }

}  // namespace tavrel
