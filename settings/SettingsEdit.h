#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One key to set. Values are the file's own bytes (ASCII for every key the program writes).
struct SettingChange {
  std::string section;
  std::string key;
  std::string value;
  bool operator==(const SettingChange&) const = default;
};

// The settings text with each change applied, every other byte kept: comments, blank lines,
// unknown keys, order, line ends and the text's encoding. A key's line keeps what stands before
// its value ("menu_btn= " stays "menu_btn= "); a missing key goes after its last line in the
// section (or right after a commented-out ";key=" line there), a missing section at the end.
// Sections and keys are matched without regard to case, as the reader matches them; only the
// first of two equal keys is changed, the one the reader sees. A change to the value already
// in force changes nothing, so an unchanged text comes back byte for byte.
std::string EditSettingsText(std::string_view text, const std::vector<SettingChange>& changes);

}  // namespace tavrel
