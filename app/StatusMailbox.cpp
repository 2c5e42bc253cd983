#include "app/StatusMailbox.h"

#include <cstring>

namespace tavrel {

namespace {
int SlotOf(StatusControl control) { return static_cast<int>(control) - static_cast<int>(StatusControl::CarUnitLine); }
}  // namespace

std::size_t StatusTextCapacity(StatusControl control) {
  switch (control) {
    case StatusControl::CarUnitLine: return CarUnitLineCapacity;
    case StatusControl::DetailText: return DetailTextCapacity;
    default: return StatusLineCapacity;
  }
}

StatusMailbox::StatusMailbox(WindowDoorbell& doorbell) : doorbell_(doorbell) {
  std::size_t total = 0;
  for (int i = 0; i < ControlCount; ++i) {
    controls_[i].capacity =
        StatusTextCapacity(static_cast<StatusControl>(static_cast<int>(StatusControl::CarUnitLine) + i));
    total += controls_[i].capacity * BuffersPerControl;
  }
  storage_ = std::make_unique<char[]>(total);
  char* at = storage_.get();
  for (Control& control : controls_) {
    for (Buffer& buffer : control.buffers) {
      buffer.text = at;
      at += control.capacity;
    }
  }
}

StatusMailbox::~StatusMailbox() = default;

int StatusMailbox::Claim(Control& control) {
  for (int i = 0; i < BuffersPerControl; ++i) {
    bool expected = false;
    if (control.buffers[i].taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) return i;
  }
  // All held (writers ended by force keep theirs): overwrite the newest text, if the window
  // has not taken it yet.
  return control.newest.exchange(-1, std::memory_order_acquire);
}

void StatusMailbox::SetText(StatusControl control, std::string_view text) {
  const int slot = SlotOf(control);
  if (slot < 0 || slot >= ControlCount) return;
  Control& c = controls_[slot];
  const int index = Claim(c);
  if (index < 0) return;
  Buffer& buffer = c.buffers[index];
  text = CutAtCharacter(text, c.capacity);
  std::memcpy(buffer.text, text.data(), text.size());
  buffer.length = text.size();
  const int replaced = c.newest.exchange(index, std::memory_order_acq_rel);
  if (replaced >= 0) c.buffers[replaced].taken.store(false, std::memory_order_release);
  RingOnce();
}

void StatusMailbox::ShowResumeButton() {
  resumePending_ = true;
  RingOnce();
}

void StatusMailbox::RingOnce() {
  if (!rung_.exchange(true)) doorbell_.Ring();
}

std::vector<StatusUpdate> StatusMailbox::TakeTexts(bool& showResumeButton) {
  // Cleared first: a write that lands after this rings again, so nothing is left behind.
  rung_ = false;
  std::vector<StatusUpdate> taken;
  for (int i = 0; i < ControlCount; ++i) {
    const int index = controls_[i].newest.exchange(-1, std::memory_order_acquire);
    if (index < 0) continue;
    Buffer& buffer = controls_[i].buffers[index];
    taken.push_back({static_cast<StatusControl>(static_cast<int>(StatusControl::CarUnitLine) + i),
                     std::string(buffer.text, buffer.length)});
    buffer.taken.store(false, std::memory_order_release);
  }
  showResumeButton = resumePending_.exchange(false);
  return taken;
}

}  // namespace tavrel
