#include "diag/LogFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {
namespace {

class PosixLogFile final : public LogFile {
 public:
  ~PosixLogFile() override { Close(); }
  bool Open(const std::string& path, std::uint64_t& size) override {
    Close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      Close();
      return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
  }
  bool OpenEmpty(const std::string& path) override {
    Close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }
  bool Append(std::string_view bytes) override {
    while (fd_ >= 0 && !bytes.empty()) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return fd_ >= 0;
  }
  bool Sync() override { return fd_ >= 0 && ::fsync(fd_) == 0; }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool Replace(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<LogFile> CreateLogFile() { return std::make_unique<PosixLogFile>(); }

}  // namespace tavrel
