#include "settings/SettingsFile.h"

namespace tavrel {

bool ReplaceFileAtomically(SettingsFileSteps& steps, const std::string& path, std::string_view bytes) {
  std::string temp = path + ".new";
  if (!steps.CreateTemp(temp)) {
    steps.Remove(temp);
    return false;
  }
  bool written = steps.WriteTemp(bytes) && steps.FlushTemp();
  bool closed = steps.CloseTemp();
  if (!written || !closed || !steps.MoveOver(temp, path)) {
    steps.Remove(temp);
    return false;
  }
  return true;
}

SaveResult SaveSettings(SettingsFileSteps& steps, const std::string& path, const std::vector<SettingChange>& changes,
                        const std::string* expected) {
  if (path.empty()) return SaveResult::Failed;
  std::string old;
  SettingsFileSteps::ReadResult read = steps.ReadAll(path, old);
  if (read == SettingsFileSteps::ReadResult::Failed) return SaveResult::Failed;
  if (expected && *expected != old) return SaveResult::ChangedOnDisk;
  std::string edited = EditSettingsText(old, changes);
  if (read == SettingsFileSteps::ReadResult::Read && edited == old) return SaveResult::Unchanged;
  return ReplaceFileAtomically(steps, path, edited) ? SaveResult::Saved : SaveResult::Failed;
}

std::string ReadSettingsBytes(SettingsFileSteps& steps, const std::string& path) {
  std::string bytes;
  if (path.empty() || steps.ReadAll(path, bytes) != SettingsFileSteps::ReadResult::Read) return {};
  return bytes;
}

}  // namespace tavrel
