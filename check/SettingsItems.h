#pragma once
// The settings item, the same on both platforms: the file read, every value in range.
#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "check/CheckTexts.h"
#include "settings/SettingsStore.h"

namespace tavrel {

// A whole-number key and the values the program takes for it (the settings window's bounds).
struct IntRange {
  const char* section;
  const char* key;
  int low;
  int high;
  int codeDefault;
};

// The keys of both programs' files with their ranges; the chords and factors are checked
// apart from these.
extern const std::vector<IntRange> SettingsRanges;

// The keys whose value is out of range, in the order of the table.
std::vector<std::string> KeysOutOfRange(SettingsStore& settings, const std::vector<IntRange>& extraRanges = {});

// fixText: what the out-of-range text says to do (the settings window on Windows, an editor on
// Linux).
CheckLine CheckSettings(SettingsStore& settings, const std::string& iniPath, bool fileExists, TextId fixText,
                        const std::vector<IntRange>& extraRanges = {});

}  // namespace tavrel
