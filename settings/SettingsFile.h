#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsEdit.h"

namespace tavrel {

// The file operations behind a safe save, each one a step that can fail. Paths are UTF-8.
class SettingsFileSteps {
 public:
  enum class ReadResult { Read, Missing, Failed };
  virtual ~SettingsFileSteps() = default;
  virtual ReadResult ReadAll(const std::string& path, std::string& bytes) = 0;
  // Creates path anew (an older file of that name, say from a save cut short, is replaced).
  virtual bool CreateTemp(const std::string& path) = 0;
  virtual bool WriteTemp(std::string_view bytes) = 0;
  // To the disk, not only to the system's cache: a power cut may follow.
  virtual bool FlushTemp() = 0;
  virtual bool CloseTemp() = 0;
  // Puts from in place of to in one step, written through to the disk.
  virtual bool MoveOver(const std::string& from, const std::string& to) = 0;
  virtual void Remove(const std::string& path) = 0;
};

// Writes bytes to path so that a failure or a power cut at any point leaves either the old
// file or the new one, never a part of either: the whole text goes to path + ".new" in the same
// folder, is flushed, and then replaces path. After a failure the temporary file is removed.
bool ReplaceFileAtomically(SettingsFileSteps& steps, const std::string& path, std::string_view bytes);

enum class SaveResult {
  Saved,
  Unchanged,      // every value was already in force: the file was not touched
  ChangedOnDisk,  // the file is no longer the text the caller read: nothing was written
  Failed,         // unreadable, or a step failed: the old file is as it was
};

// Applies changes to the settings file at path (created when missing). With expected, the
// file must still hold those bytes (what the caller showed the user); otherwise someone has
// edited it meanwhile and the caller decides.
SaveResult SaveSettings(SettingsFileSteps& steps, const std::string& path, const std::vector<SettingChange>& changes,
                        const std::string* expected = nullptr);

// The file's bytes; empty for a missing or unreadable file.
std::string ReadSettingsBytes(SettingsFileSteps& steps, const std::string& path);

// CreateFileW, FlushFileBuffers and MoveFileExW(MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH) on Windows; open, fsync and rename elsewhere.
std::unique_ptr<SettingsFileSteps> CreateSettingsFileSteps();

}  // namespace tavrel
