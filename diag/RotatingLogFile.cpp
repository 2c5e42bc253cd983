#include "diag/RotatingLogFile.h"

namespace tavrel {

RotatingLogFile::~RotatingLogFile() {
  if (open_) file_.Close();
}

bool RotatingLogFile::Write(std::string_view line) {
  if (!open_) open_ = file_.Open(path_, size_);
  // A line longer than the limit still gets a file of its own.
  if (open_ && size_ > 0 && size_ + line.size() > limitBytes_) Rotate();
  if (!open_) return false;
  if (!file_.Append(line)) {
    // How much of it went is unknown: the next line reopens and asks for the size again.
    file_.Close();
    open_ = false;
    return false;
  }
  size_ += line.size();
  return true;
}

void RotatingLogFile::Rotate() {
  file_.Close();
  // When the rename fails (the older file is held open elsewhere), the file goes on growing
  // and the next line tries again.
  file_.Replace(path_, path_ + ".1");
  open_ = file_.Open(path_, size_);
}

}  // namespace tavrel
