#include "link/FrameAssembler.h"

namespace tavrel {

void FrameAssembler::Feed(const std::uint8_t* bytes, int count, FrameDispatcher& dispatcher) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (!escapePending) {
      frameBuffer[frameLength] = b;
      // A frame longer than the buffer wraps and overwrites its own start; what is delivered
      // then is garbage that dispatch drops on its length or checksum.
      if (++frameLength == BufferSize) frameLength = 0;
      escapePending = b == 0x9F;
      continue;
    }
    escapePending = false;
    if (b == 0x02) {
      frameLength = 0;  // start marker: drop everything taken so far, the 0x9F included
    } else if (b == 0x03) {
      // End marker: the 0x9F stored just before stays as the last stored byte.
      const int stored = frameLength;
      frameLength = 0;
      dispatcher.DispatchFrame(frameBuffer, stored);
    }
    // Any other byte after a 0x9F is the escape filler: the 0x9F stays, the filler goes.
  }
}

void FrameAssembler::Reset() {
  frameLength = 0;
  escapePending = false;
}

}  // namespace tavrel
