// The receive path allocates nothing per frame: bytes in, the assembler, dispatch, the real
// handlers and injectors, the detail text, status writes and NMEA formatting to two ports,
// over every command kind after a warm-up (the product's status mailbox has its own check in
// app/). Native only: it counts every heap allocation of this program (see HeapCount.h).
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/HeapCount.h"
#include "receive/DetailText.h"
#include "receive/testing/CommandSamples.h"
#include "receive/testing/ReceivePathRig.h"

namespace tavrel {
namespace {

using namespace testing;

// Keeps the newest detail text in a buffer of its own, so that a write allocates nothing.
class DetailPanel : public StatusPanel {
 public:
  void SetText(StatusControl control, std::string_view text) override {
    if (control != StatusControl::DetailText) return;
    length_ = std::min(text.size(), last_.size());
    std::copy_n(text.data(), length_, last_.data());
  }
  void ShowResumeButton() override {}
  bool IsWindowVisible() override { return true; }
  std::string_view Last() const { return {last_.data(), length_}; }

 private:
  DetailTextBuffer last_{};
  std::size_t length_ = 0;
};

TEST(ReceivePathHeap, EveryCommandKindAfterAWarmUpAllocatesNothing) {
  DetailPanel panel;
  ReceivePathRig rig(Keep::CountsOnly, &panel);
  rig.Start("COM1", "COM2");
  const Bytes wire = WireOf(EveryCommandKind());
  // Chunks of 1 to 61 bytes, so that frames are split as the socket splits them.
  auto run = [&] {
    for (std::size_t at = 0, n = 1; at < wire.size(); at += n, n = n % 61 + 7)
      rig.Feed(wire.data() + at, static_cast<int>(std::min(n, wire.size() - at)));
  };
  run();  // warm-up: whatever is set up once happens here
  const int keys = rig.keyOutput.count, touches = rig.touchOutput.count, writes = rig.ports.Writes(),
            sends = rig.link.Count();

  // The count must see an allocation, or a zero below would prove nothing.
  const long long probe = heapAllocations.load();
  auto probeBlock = std::make_unique<std::vector<int>>(16);
  ASSERT_GT(heapAllocations.load(), probe);

  const long long before = heapAllocations.load();
  for (int i = 0; i < 20; ++i) run();
  EXPECT_EQ(heapAllocations.load() - before, 0);

  // The run went through every handler each time.
  EXPECT_EQ(rig.keyOutput.count - keys, 20 * keys);  // the Windows key, the menu chord, three media keys
  EXPECT_EQ(rig.touchOutput.count - touches, 20 * touches);
  EXPECT_EQ(rig.ports.Writes() - writes, 20 * writes);  // the fixes to both ports
  EXPECT_EQ(rig.link.Count() - sends, 20 * sends);      // keep-alive replies and the long press
  EXPECT_EQ(keys, 2 + 8 + 3 * 2);
  EXPECT_EQ(touches, 7);
  EXPECT_EQ(writes, 2 * 4);
  EXPECT_EQ(sends, 3);
  EXPECT_TRUE(panel.Last().starts_with("BUTTON: home:01 menu:FF back:FF last:FF\r\n"));
}

}  // namespace
}  // namespace tavrel
