#pragma once
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "link/StatusPanel.h"

namespace tavrel {

// How the mailbox tells the window that something is waiting and asks whether it is shown.
// Both must return at once from any thread (PostMessageW and IsWindowVisible in the product).
class WindowDoorbell {
 public:
  virtual ~WindowDoorbell() = default;
  virtual void Ring() = 0;
  virtual bool IsWindowVisible() = 0;
};

// One status write as the user-interface thread applies it.
struct StatusUpdate {
  StatusControl control;
  std::string text;
  bool operator==(const StatusUpdate&) const = default;
};

// The product's status panel. The worker threads never wait for the user-interface thread:
// a write only swaps the newest text of its control into that control's slot and rings the
// doorbell once per batch; the user-interface thread takes the batch when it gets round to
// it. So a thread being stopped is never held up by its own status text, and a burst of
// writes costs one message, not one per write. No lock is involved, so a thread that is
// ended by force in the middle of a write cannot leave the window waiting on it either.
class StatusMailbox : public StatusPanel {
 public:
  explicit StatusMailbox(WindowDoorbell& doorbell) : doorbell(doorbell) {}
  ~StatusMailbox() override;
  StatusMailbox(const StatusMailbox&) = delete;
  StatusMailbox& operator=(const StatusMailbox&) = delete;

  void SetText(StatusControl control, std::string_view text) override;
  void ShowResumeButton() override;
  bool IsWindowVisible() override { return doorbell.IsWindowVisible(); }

  // User-interface thread: everything written since the last call, the newest text of each
  // control, in the order of the controls' ids; and whether the resume button was asked for.
  std::vector<StatusUpdate> TakeTexts(bool& showResumeButton);

 private:
  static constexpr int ControlCount = 4;  // ids 1000 to 1003
  void RingOnce();

  WindowDoorbell& doorbell;
  std::atomic<std::string*> slots[ControlCount] = {};
  std::atomic<bool> resumePending{false};
  std::atomic<bool> rung{false};
};

}  // namespace tavrel
