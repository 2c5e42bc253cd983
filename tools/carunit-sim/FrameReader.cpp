#include "tools/carunit-sim/FrameReader.h"

namespace tavrel::sim {

void FrameReader::Finish() {
  if (!current_.empty()) ready_.push_back(std::move(current_));
  current_.clear();
}

void FrameReader::Feed(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    if (!escapePending_) {
      current_.push_back(b);
      escapePending_ = b == 0x9F;
      continue;
    }
    escapePending_ = false;
    if (b == 0x02) {
      // A start marker: whatever came before it is reported on its own.
      current_.pop_back();
      Finish();
      current_ = {0x9F, 0x02};
    } else if (b == 0x03) {
      current_.push_back(b);
      Finish();
    } else {
      current_.push_back(b);  // an escaped 0x9F and the byte that follows it
    }
  }
}

std::vector<std::uint8_t> FrameReader::TakeFrame() {
  std::vector<std::uint8_t> f = std::move(ready_.front());
  ready_.pop_front();
  return f;
}

}  // namespace tavrel::sim
