#pragma once
#include <cstdint>
#include <vector>

#include "input/KeyInjector.h"
#include "link/CommandSink.h"

namespace tavrel {

// Records every key event; each fetch of the extra information yields a new value, so tests
// see how often it was fetched.
class RecordingKeyOutput final : public KeyOutput {
 public:
  std::vector<KeyEvent> events;
  std::uintptr_t nextExtraInfo = 0x100;

  std::uintptr_t MessageExtraInfo() override { return nextExtraInfo++; }
  void SendKey(const KeyEvent& event) override { events.push_back(event); }
};

// Records the frames sent on the link.
class RecordingFrameSender final : public FrameSender {
 public:
  std::vector<std::vector<std::uint8_t>> frames;

  int SendFrame(const std::uint8_t* bytes, int length) override {
    frames.emplace_back(bytes, bytes + length);
    return length;
  }
};

}  // namespace tavrel
