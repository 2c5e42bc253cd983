#pragma once
#include <string>
#include <vector>

#include "settings/AppConfig.h"

namespace tavrel {

// The settings as the program read them, for the support log: one "[section] key=value" text
// per key, every key with the value in force (code defaults included), in the order of the
// default settings file.
std::vector<std::string> SettingsLines(const AppConfig& config);

}  // namespace tavrel
