#pragma once
#include <mutex>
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
// a write only stores the newest text of its control under a short lock and rings the
// doorbell once per batch; the user-interface thread takes the batch when it gets round to
// it. So a thread being stopped is never held up by its own status text, and a burst of
// writes costs one message, not one per write.
class StatusMailbox : public StatusPanel {
 public:
  explicit StatusMailbox(WindowDoorbell& doorbell) : doorbell(doorbell) {}

  void SetText(StatusControl control, std::string_view text) override;
  void ShowResumeButton() override;
  bool IsWindowVisible() override { return doorbell.IsWindowVisible(); }

  // User-interface thread: everything written since the last call, newest text per control,
  // in the order the controls were first written; and whether the resume button was asked for.
  std::vector<StatusUpdate> TakeTexts(bool& showResumeButton);

 private:
  void RingOnce();  // with the lock held

  WindowDoorbell& doorbell;
  std::mutex mutex;
  std::vector<StatusUpdate> pending;
  bool resumePending = false;
  bool rung = false;
};

}  // namespace tavrel
