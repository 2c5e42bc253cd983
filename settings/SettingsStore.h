#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace tavrel {

// The settings file as the program sees it: integers and texts by section and key, and the
// one write (the window position). Texts are UTF-8.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The key's value as a signed decimal number; codeDefault when the key, its section or the
  // file is missing. A value that is not a number reads as 0.
  virtual int ReadInt(std::string_view section, std::string_view key, int codeDefault) = 0;
  // The key's value without the blanks around it, at most 4095 characters; codeDefault when
  // the key, its section or the file is missing.
  virtual std::string ReadText(std::string_view section, std::string_view key, std::string_view codeDefault) = 0;
  // Stores value as decimal text, replacing the key's line or adding it (and the section and
  // the file) when missing. False when it could not be written.
  virtual bool WriteInt(std::string_view section, std::string_view key, int value) = 0;
};

// The profile functions (GetPrivateProfileIntW, GetPrivateProfileStringW) on the file iniPath
// (UTF-8); writes keep every other line and replace the file in one step (SaveSettings). An
// empty iniPath means no settings file could be placed: every read yields its code default
// and nothing is written. Windows only.
std::unique_ptr<SettingsStore> CreateSettingsStore(const std::string& iniPath);

}  // namespace tavrel
