#include "app/ShellOpen_win32.h"

#include "base/WideText.h"

namespace tavrel {

bool OpenWithShell(const std::string& path, ShellExecuteFunction shellExecute) {
  if (path.empty()) return false;
  shellExecute(nullptr, L"open", Widen(path).c_str(), nullptr, nullptr, SW_SHOW);
  return true;
}

}  // namespace tavrel
