#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/StatusPanel.h"
#include "base/Utf8.h"
#include "receive/DetailText.h"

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

// The longest text each control is given, in UTF-8 bytes. The car unit line carries a device
// name of up to 247 UTF-16 units, each at most 3 bytes in UTF-8 (a surrogate pair is 4 bytes
// for 2 units); the host and link lines are fixed texts with a few numbers, the longest under
// 100 bytes.
inline constexpr std::size_t LongestCarUnitName = 247 * 3;
inline constexpr std::size_t CarUnitLineCapacity = sizeof("車載器:\t\t[]") - 1 + LongestCarUnitName;
inline constexpr std::size_t StatusLineCapacity = 256;
std::size_t StatusTextCapacity(StatusControl control);

// The product's status panel. The worker threads never wait for the user-interface thread:
// a write copies its text into a free buffer of its control, makes it the control's newest
// text, and rings the doorbell once per batch; the user-interface thread takes the batch when
// it gets round to it. So a thread being stopped is never held up by its own status text, and
// a burst of writes costs one message, not one per write.
//
// Nothing is allocated and no lock is taken by a write: each control has a few buffers of
// fixed size, allocated here, which pass between writers and the window by atomic exchange.
// A thread that is ended by force in the middle of a write keeps its buffer to itself, so it
// leaves neither the window nor the next writer waiting, and the window never sees its half
// text. A text longer than its control's buffer is cut at a character boundary.
class StatusMailbox : public StatusPanel {
 public:
  explicit StatusMailbox(WindowDoorbell& doorbell);
  ~StatusMailbox() override;
  StatusMailbox(const StatusMailbox&) = delete;
  StatusMailbox& operator=(const StatusMailbox&) = delete;

  void SetText(StatusControl control, std::string_view text) override;
  void ShowResumeButton() override;
  bool IsWindowVisible() override { return doorbell_.IsWindowVisible(); }

  // User-interface thread: everything written since the last call, the newest text of each
  // control, in the order of the controls' ids; and whether the resume button was asked for.
  std::vector<StatusUpdate> TakeTexts(bool& showResumeButton);

 private:
  static constexpr int ControlCount = 4;  // ids 1000 to 1003
  // Enough for every thread that writes one control at once, the newest text and the one the
  // window is reading, with room to spare for writers ended by force.
  static constexpr int BuffersPerControl = 8;

  struct Buffer {
    std::atomic<bool> taken{false};  // by a writer, as the newest text, or by the window
    std::size_t length = 0;
    char* text = nullptr;
  };
  struct Control {
    std::size_t capacity = 0;
    std::atomic<int> newest{-1};  // the buffer holding the newest untaken text, or -1
    Buffer buffers[BuffersPerControl];
  };

  int Claim(Control& control);
  void RingOnce();

  WindowDoorbell& doorbell_;
  std::unique_ptr<char[]> storage_;
  Control controls_[ControlCount];
  std::atomic<bool> resumePending_{false};
  std::atomic<bool> rung_{false};
};

}  // namespace tavrel
