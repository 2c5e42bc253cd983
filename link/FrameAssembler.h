#pragma once
#include <cstdint>

namespace tavrel {

// Receives each frame the assembler completes: the stored bytes (body, checksum, and the
// 0x9F of the end marker) and their count. Called synchronously from Feed.
class FrameDispatcher {
 public:
  virtual ~FrameDispatcher() = default;
  virtual void DispatchFrame(const std::uint8_t* stored, int count) = 0;
};

// Rebuilds frames from the received byte stream: strips markers and escapes, and hands each
// frame to the dispatcher at its end marker. One fixed buffer, nothing allocated.
class FrameAssembler {
 public:
  static constexpr int BufferSize = 1024;

  void Feed(const std::uint8_t* bytes, int count, FrameDispatcher& dispatcher);
  void Reset();

  int FrameLength() const { return frameLength_; }
  bool EscapePending() const { return escapePending_; }

 private:
  std::uint8_t frameBuffer_[BufferSize] = {};
  int frameLength_ = 0;
  bool escapePending_ = false;
};

}  // namespace tavrel
