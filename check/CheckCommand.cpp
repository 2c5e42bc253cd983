#include "check/CheckCommand.h"

namespace tavrel {

int WriteCheckReport(SettingsFileSteps& files, const std::string& path, const std::vector<CheckLine>& lines) {
  if (path.empty() || !ReplaceFileAtomically(files, path, FormatCheckReport(lines))) return CheckNotWritten;
  return CheckExitCode(lines);
}

}  // namespace tavrel
