// A status write through the product's mailbox allocates nothing: the receive path's own
// check (receive/ReceivePathHeap_posix_test.cpp) covers everything before it. Native only: it
// counts every heap allocation of this program (see HeapCount.h).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/StatusMailbox.h"
#include "base/testing/HeapCount.h"

namespace tavrel {
namespace {

using namespace testing;

class QuietWindow : public WindowDoorbell {
 public:
  void Ring() override { ++rings; }
  bool IsWindowVisible() override { return true; }
  int rings = 0;
};

TEST(StatusMailboxHeap, WritesOfEveryControlAtItsLongestAllocateNothing) {
  QuietWindow window;
  StatusMailbox mailbox(window);
  const StatusControl controls[] = {StatusControl::CarUnitLine, StatusControl::HostLine, StatusControl::LinkLine,
                                    StatusControl::DetailText};
  std::vector<std::string> texts;
  for (StatusControl c : controls) texts.push_back(std::string(StatusTextCapacity(c) + 10, 'x'));

  // The count must see an allocation, or a zero below would prove nothing.
  const long long probe = heapAllocations.load();
  auto probeBlock = std::make_unique<std::vector<int>>(16);
  ASSERT_GT(heapAllocations.load(), probe);

  bool resume = false;
  for (int round = 0; round < 20; ++round) {
    const long long before = heapAllocations.load();
    for (int i = 0; i < 4; ++i) mailbox.SetText(controls[i], texts[i]);
    mailbox.SetText(StatusControl::DetailText, "BUTTON: home:01 menu:FF back:FF last:FF\r\n");
    mailbox.ShowResumeButton();
    EXPECT_EQ(heapAllocations.load() - before, 0) << "round " << round;
    // The window's side allocates as it likes; it frees the buffers for the next round.
    const auto batch = mailbox.TakeTexts(resume);
    ASSERT_EQ(batch.size(), 4u);
    EXPECT_EQ(batch[3].text, "BUTTON: home:01 menu:FF back:FF last:FF\r\n");
    EXPECT_TRUE(resume);
  }
  EXPECT_EQ(window.rings, 20);
}

}  // namespace
}  // namespace tavrel
