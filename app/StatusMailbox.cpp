#include "app/StatusMailbox.h"

namespace tavrel {

void StatusMailbox::SetText(StatusControl control, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex);
  for (StatusUpdate& update : pending) {
    if (update.control == control) {
      update.text.assign(text);
      RingOnce();
      return;
    }
  }
  pending.push_back({control, std::string(text)});
  RingOnce();
}

void StatusMailbox::ShowResumeButton() {
  std::lock_guard<std::mutex> lock(mutex);
  resumePending = true;
  RingOnce();
}

void StatusMailbox::RingOnce() {
  if (rung) return;
  rung = true;
  doorbell.Ring();
}

std::vector<StatusUpdate> StatusMailbox::TakeTexts(bool& showResumeButton) {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<StatusUpdate> taken;
  taken.swap(pending);
  showResumeButton = resumePending;
  resumePending = false;
  rung = false;
  return taken;
}

}  // namespace tavrel
