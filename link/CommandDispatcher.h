#pragma once
#include <cstdint>

#include "link/CommandSink.h"
#include "link/FrameAssembler.h"

namespace tavrel {

// Checks each frame of the receive loop (body length, checksum over all eight bits, a length
// its command accepts) and routes it: keep-alive requests are answered here, everything else
// goes to the sink, followed by a detail refresh where the command calls for one. A frame
// that fails any check is dropped without a reply and without a trace.
class CommandDispatcher : public FrameDispatcher {
 public:
  CommandDispatcher(FrameSender& link, CommandSink& sink);
  // `stored`: body, checksum, then the 0x9F of the end marker; `count`: their number.
  void DispatchFrame(const std::uint8_t* stored, int count) override;

 private:
  FrameSender& link_;
  CommandSink& sink_;
};

}  // namespace tavrel
