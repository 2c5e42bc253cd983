#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "diag/LogClock.h"
#include "diag/LogFile.h"
#include "diag/SupportLogFile.h"
#include "diag/SystemFacts.h"
#include "settings/AppConfig.h"

namespace tavrel {

inline constexpr std::string_view SupportLogFileName = "tavrel.log";

// The support log's file: tavrel.log in the settings file's folder. Empty without a settings
// path.
std::string SupportLogPath(const std::string& iniPath);
// That folder, with its closing separator (where tavrel_link.txt lies too); empty for a path
// without a folder.
std::string SupportLogFolder(const std::string& iniPath);

// The support log, when diag_log is above 0 and there is a settings path: its writer thread
// running, and its first lines written (what wrote it: the program's version, the system's,
// the settings file and whether the program runs elevated; then every setting as read).
// nullptr otherwise, and then no file is made. A log that cannot be written changes nothing
// else.
std::unique_ptr<SupportLogFile> StartSupportLog(const std::string& iniPath, const AppConfig& config,
                                                const SystemFacts& facts, std::unique_ptr<LogClock> clock,
                                                std::unique_ptr<LogFile> file,
                                                std::uint64_t limitBytes = RotatingLogFile::DefaultLimitBytes);

}  // namespace tavrel
