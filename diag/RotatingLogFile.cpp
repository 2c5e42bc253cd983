#include "diag/RotatingLogFile.h"

#include <cstdio>

#include "diag/LogLine.h"

namespace tavrel {

RotatingLogFile::~RotatingLogFile() {
  if (open_) file_.Close();
}

bool RotatingLogFile::Write(std::string_view line) {
  if (!Open()) return Lost();
  // A line longer than the limit still gets a file of its own.
  if (size_ > 0 && size_ + line.size() > limitBytes_) Rotate(line.size());
  if (!Open()) return Lost();
  if (lost_ > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "support log: %llu lines lost, the file could not be written",
                  static_cast<unsigned long long>(lost_));
    if (!Note(text)) return Lost();
    lost_ = 0;
  }
  return Append(line) || Lost();
}

bool RotatingLogFile::Sync() { return open_ && file_.Sync(); }

bool RotatingLogFile::Open() {
  if (open_) return true;
  if (!file_.Open(path_, size_)) return false;
  open_ = true;
  if (cut_) {
    cut_ = false;
    // Part of the failed line went: end it, so that the next line starts on its own.
    if (size_ > cutFrom_ && size_ - cutFrom_ < cutLength_ && !Append("\r\n")) return false;
  }
  return true;
}

void RotatingLogFile::Rotate(std::size_t incoming) {
  std::int64_t now = clock_.NowMs();
  if (!renameFailed_ || now - renameFailedMs_ >= RenameRetryMs || now < renameFailedMs_) {
    file_.Close();
    open_ = false;
    renameFailed_ = !file_.Replace(path_, path_ + ".1");
    if (renameFailed_) renameFailedMs_ = now;
    if (!Open()) return;
  }
  if (!renameFailed_ || size_ + incoming <= 2 * limitBytes_) return;
  // The older file stays held: rather than grow without bound, this one loses its lines.
  file_.Close();
  open_ = file_.OpenEmpty(path_);
  size_ = 0;
  cut_ = false;
  char text[160];
  std::snprintf(text, sizeof text, "support log: the file started afresh at %llu bytes: %s.1 could not be replaced",
                static_cast<unsigned long long>(2 * limitBytes_), path_.substr(path_.find_last_of("\\/") + 1).c_str());
  if (open_) Note(text);
}

bool RotatingLogFile::Append(std::string_view bytes) {
  if (file_.Append(bytes)) {
    size_ += bytes.size();
    return true;
  }
  // How much of it went is unknown: the next line reopens and asks for the size again.
  file_.Close();
  open_ = false;
  cut_ = true;
  cutFrom_ = size_;
  cutLength_ = bytes.size();
  return false;
}

bool RotatingLogFile::Note(const char* text) { return Append(FormatLogLine(clock_.LocalTimeAt(clock_.NowMs()), text)); }

bool RotatingLogFile::Lost() {
  ++lost_;
  return false;
}

}  // namespace tavrel
