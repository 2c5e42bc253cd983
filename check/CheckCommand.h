#pragma once
// The check run from a command line for a script or a support request: the report into a
// file, and an exit code.
#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "settings/SettingsFile.h"

namespace tavrel {

// The exit code when the report could not be written (or no file was named).
inline constexpr int CheckNotWritten = 2;

// Writes the report (UTF-8, LF) to path in one step, so that a reader never finds half of it.
// CheckExitCode(lines), or CheckNotWritten.
int WriteCheckReport(SettingsFileSteps& files, const std::string& path, const std::vector<CheckLine>& lines);

}  // namespace tavrel
