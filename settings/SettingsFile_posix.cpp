#include "settings/SettingsFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tavrel {
namespace {

class PosixSettingsFileSteps final : public SettingsFileSteps {
 public:
  ~PosixSettingsFileSteps() override {
    if (temp_ >= 0) close(temp_);
  }

  ReadResult ReadAll(const std::string& path, std::string& bytes) override {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    bytes.clear();
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        close(fd);
        return ReadResult::Failed;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ReadResult::Read;
  }

  bool CreateTemp(const std::string& path) override {
    temp_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return temp_ >= 0;
  }

  bool WriteTemp(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = write(temp_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  bool FlushTemp() override { return fsync(temp_) == 0; }

  bool CloseTemp() override {
    int fd = temp_;
    temp_ = -1;
    return fd >= 0 && close(fd) == 0;
  }

  bool MoveOver(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0;
  }

  void Remove(const std::string& path) override { unlink(path.c_str()); }

 private:
  int temp_ = -1;
};

}  // namespace

std::unique_ptr<SettingsFileSteps> CreateSettingsFileSteps() { return std::make_unique<PosixSettingsFileSteps>(); }

}  // namespace tavrel
