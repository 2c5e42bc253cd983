#include "app/PowerBroadcast_win32.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(PowerBroadcast, OnlyTheAutomaticResumeStartsAFreshCycleAndEndsAPause) {
  struct Case {
    WPARAM event;
    bool resume;
  } cases[] = {
      {PBT_APMRESUMEAUTOMATIC, true},    {PBT_APMSUSPEND, false},         {PBT_APMRESUMESUSPEND, false},
      {PBT_APMPOWERSTATUSCHANGE, false}, {PBT_POWERSETTINGCHANGE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    SharedFlags flags;
    flags.waitPaused = 1;
    EXPECT_EQ(NotePowerBroadcast(c.event, flags), c.resume);
    EXPECT_EQ(flags.powerResumed, c.resume ? 1 : 0);
    EXPECT_EQ(flags.waitPaused, c.resume ? 0 : 1);
  }
  EXPECT_EQ(PBT_APMRESUMEAUTOMATIC, 0x12);
}

}  // namespace
}  // namespace tavrel
