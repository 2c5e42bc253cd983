// The receive path allocates nothing per frame: bytes in, the assembler, dispatch, the real
// handlers and injectors, the detail text, status writes through the product's mailbox and
// NMEA formatting to two ports, over every command kind after a warm-up. Native only: it
// counts every heap allocation of this program (see HeapCount.h).
#include "base/testing/HeapCount.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/StatusMailbox.h"
#include "app/testing/CommandSamples.h"
#include "app/testing/ReceivePathRig.h"

namespace tavrel {
namespace {

using namespace testing;

class QuietWindow : public WindowDoorbell {
 public:
  void Ring() override { ++rings; }
  bool IsWindowVisible() override { return true; }
  int rings = 0;
};

TEST(ReceivePathHeap, EveryCommandKindAfterAWarmUpAllocatesNothing) {
  QuietWindow window;
  StatusMailbox mailbox(window);
  ReceivePathRig rig(Keep::CountsOnly, &mailbox);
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
  bool resume = false;
  const auto texts = mailbox.TakeTexts(resume);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].control, StatusControl::DetailText);
  EXPECT_TRUE(texts[0].text.starts_with("BUTTON: home:01 menu:FF back:FF last:FF\r\n"));
}

}  // namespace
}  // namespace tavrel
