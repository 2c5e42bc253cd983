#include "app/StatusMailbox.h"

namespace tavrel {

namespace {
int SlotOf(StatusControl control) { return static_cast<int>(control) - static_cast<int>(StatusControl::CarUnitLine); }
}  // namespace

StatusMailbox::~StatusMailbox() {
  for (auto& slot : slots) delete slot.exchange(nullptr);
}

void StatusMailbox::SetText(StatusControl control, std::string_view text) {
  const int slot = SlotOf(control);
  if (slot < 0 || slot >= ControlCount) return;
  delete slots[slot].exchange(new std::string(text));
  RingOnce();
}

void StatusMailbox::ShowResumeButton() {
  resumePending = true;
  RingOnce();
}

void StatusMailbox::RingOnce() {
  if (!rung.exchange(true)) doorbell.Ring();
}

std::vector<StatusUpdate> StatusMailbox::TakeTexts(bool& showResumeButton) {
  // Cleared first: a write that lands after this rings again, so nothing is left behind.
  rung = false;
  std::vector<StatusUpdate> taken;
  for (int i = 0; i < ControlCount; ++i) {
    if (std::string* text = slots[i].exchange(nullptr)) {
      taken.push_back({static_cast<StatusControl>(static_cast<int>(StatusControl::CarUnitLine) + i), std::move(*text)});
      delete text;
    }
  }
  showResumeButton = resumePending.exchange(false);
  return taken;
}

}  // namespace tavrel
