#include "bluetooth/KeepAwake_win32.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrel {
namespace {

std::vector<EXECUTION_STATE> states;
EXECUTION_STATE answer = ES_CONTINUOUS;

EXECUTION_STATE WINAPI StandInSet(EXECUTION_STATE state) {
  states.push_back(state);
  return answer;
}

TEST(KeepAwakeWin32, ALinkHoldsSystemAndDisplayUntilItEnds) {
  states.clear();
  answer = ES_CONTINUOUS;
  auto awake = CreateKeepAwake(StandInSet);
  EXPECT_TRUE(awake->Hold());
  awake->Release();
  EXPECT_EQ(states, (std::vector<EXECUTION_STATE>{0x80000003u, 0x80000000u}));

  answer = 0;  // refused
  EXPECT_FALSE(awake->Hold());
}

}  // namespace
}  // namespace tavrel
