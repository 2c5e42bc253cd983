#include "diag/SupportLogStart.h"

#include "base/Texts.h"
#include "res/version.h"
#include "settings/SettingsLines.h"

namespace tavrel {

std::string SupportLogFolder(const std::string& iniPath) {
  std::size_t slash = iniPath.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : iniPath.substr(0, slash + 1);
}

std::string SupportLogPath(const std::string& iniPath) {
  if (iniPath.empty()) return {};
  return SupportLogFolder(iniPath) + std::string(SupportLogFileName);
}

std::unique_ptr<SupportLogFile> StartSupportLog(const std::string& iniPath, const AppConfig& config,
                                                const SystemFacts& facts, std::unique_ptr<LogClock> clock,
                                                std::unique_ptr<LogFile> file, std::uint64_t limitBytes) {
  if (config.diagLog <= 0 || iniPath.empty()) return nullptr;
  auto log = std::make_unique<SupportLogFile>(std::move(clock), std::move(file), SupportLogPath(iniPath), limitBytes);
  WriteLogLine(log.get(), "Tavrel %s starts", TAVREL_VERSION_TEXT);
  WriteLogLine(log.get(), "system: %s", facts.osVersion.empty() ? "unknown" : facts.osVersion.c_str());
  WriteLogLine(log.get(), "settings file: %s", iniPath.c_str());
  WriteLogLine(log.get(), "elevated: %s",
               facts.elevated > 0    ? "yes"
               : facts.elevated == 0 ? "no (the hands-free service and power actions need administrator rights)"
                                     : "unknown");
  for (const std::string& line : SettingsLines(config)) WriteLogLine(log.get(), "settings: %s", line.c_str());
  if (!ChooseLanguage(config.language, true).known)
    WriteLogLine(log.get(), "settings: language=%s is none of auto, ja and en: taken as auto", config.language.c_str());
  WriteLogLine(log.get(), "language: %s", CurrentLanguage() == Language::English ? "English" : "Japanese");
  log->Start();
  return log;
}

}  // namespace tavrel
