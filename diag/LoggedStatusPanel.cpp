#include "diag/LoggedStatusPanel.h"

#include <algorithm>
#include <cstring>

#include "diag/LogQueue.h"

namespace tavrel {

void LoggedStatusPanel::SetText(StatusControl control, std::string_view text) {
  panel_.SetText(control, text);
  std::string_view name;
  int channel = 0;
  switch (control) {
    case StatusControl::CarUnitLine: name = "carUnitLine: ", channel = 1; break;
    case StatusControl::HostLine: name = "hostLine: ", channel = 2; break;
    case StatusControl::LinkLine: name = "linkLine: ", channel = 3; break;
    case StatusControl::DetailText: return;
  }
  // Longer than a slot's text, so that the queue cuts it at a character.
  char line[2 * LogEntry::TextCapacity];
  std::size_t length = std::min(text.size(), sizeof line - name.size());
  std::memcpy(line, name.data(), name.size());
  std::memcpy(line + name.size(), text.data(), length);
  log_.Add(channel, std::string_view(line, name.size() + length));
}

void LoggedStatusPanel::ShowResumeButton() {
  panel_.ShowResumeButton();
  log_.Write("resume button shown");
}

}  // namespace tavrel
