#include "link/FrameAssembler.h"

namespace tavrel {

void FrameAssembler::Feed(const std::uint8_t* bytes, int count, FrameDispatcher& dispatcher) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (!escapePending_) {
      frameBuffer_[frameLength_] = b;
      // A frame longer than the buffer wraps and overwrites its own start; what is delivered
      // then is garbage that dispatch drops on its length or checksum.
      if (++frameLength_ == BufferSize) frameLength_ = 0;
      escapePending_ = b == 0x9F;
      continue;
    }
    escapePending_ = false;
    if (b == 0x02) {
      frameLength_ = 0;  // start marker: drop everything taken so far, the 0x9F included
    } else if (b == 0x03) {
      // End marker: the 0x9F stored just before stays as the last stored byte.
      const int stored = frameLength_;
      frameLength_ = 0;
      dispatcher.DispatchFrame(frameBuffer_, stored);
    }
    // Any other byte after a 0x9F is the escape filler: the 0x9F stays, the filler goes.
  }
}

void FrameAssembler::Reset() {
  frameLength_ = 0;
  escapePending_ = false;
}

}  // namespace tavrel
