#include "check/PcItems.h"

#include <gtest/gtest.h>

#include "autostart/testing/FakeLogonTask.h"
#include "check/CheckTexts.h"
#include "check/testing/FakeCheckProbe.h"

namespace tavrel {
namespace {

using testing::FakeCheckProbe;
using testing::FakeLogonTask;
using testing::FixedMonitors;
using testing::TablePowerActions;
using testing::ThisProgram;

TEST(PcItems, Admin) {
  EXPECT_EQ(CheckAdmin(true), (CheckLine{CheckMark::Ok, "admin", CheckText(TextId::CheckAdminYes)}));
  EXPECT_EQ(CheckAdmin(false), (CheckLine{CheckMark::Ng, "admin", CheckText(TextId::CheckAdminNo)}));
}

TEST(PcItems, CarUnitMonitorWithItsRectangleAndScale) {
  FakeCheckProbe probe;
  FixedMonitors monitors;
  monitors.monitors = {{0, 0, 1920, 1080}, {1920, 0, 2720, 480}};
  probe.scalePercent = 150;
  EXPECT_EQ(CheckCarUnitMonitor(monitors, probe),
            (CheckLine{CheckMark::Ok, "car-unit-monitor",
                       CheckText(TextId::CheckMonitorFound, {"(1920,0)-(2720,480) 800x480", "150%"})}));
  probe.scalePercent = 0;
  EXPECT_EQ(CheckCarUnitMonitor(monitors, probe).text,
            CheckText(TextId::CheckMonitorFound, {"(1920,0)-(2720,480) 800x480", "?"}));
  // A turned car unit monitor is no car unit's.
  monitors.monitors = {{0, 0, 1920, 1080}, {-480, 0, 0, 800}};
  EXPECT_EQ(CheckCarUnitMonitor(monitors, probe),
            (CheckLine{CheckMark::Ng, "car-unit-monitor", CheckText(TextId::CheckMonitorNone)}));
}

TEST(PcItems, LogonTask) {
  FakeLogonTask task;
  EXPECT_EQ(CheckLogonTask(task), (CheckLine{CheckMark::None, "logon-task", CheckText(TextId::CheckLogonTaskNone)}));
  task.registered = true;
  EXPECT_EQ(CheckLogonTask(task),
            (CheckLine{CheckMark::Ok, "logon-task", CheckText(TextId::CheckLogonTaskThisCopy, {ThisProgram})}));
  task.places[ThisProgram] = ProgramPlace::InsideProfile;
  EXPECT_EQ(CheckLogonTask(task),
            (CheckLine{CheckMark::Ng, "logon-task", CheckText(TextId::CheckLogonTaskNotProtected, {ThisProgram})}));
  task.command = "\"D:\\old\\tavrel.exe\"";
  EXPECT_EQ(CheckLogonTask(task), (CheckLine{CheckMark::Ng, "logon-task",
                                             CheckText(TextId::CheckLogonTaskOtherCopy, {"\"D:\\old\\tavrel.exe\""})}));
  task.failure = TaskServiceNotRunning;
  EXPECT_EQ(CheckLogonTask(task),
            (CheckLine{CheckMark::Ng, "logon-task", CheckText(TextId::CheckLogonTaskUnknown, {"0x80041315"})}));
  EXPECT_FALSE(task.registered == false);  // looking registers and removes nothing
}

TEST(PcItems, PowerActionOfTheSetting) {
  TablePowerActions actions;
  actions.missing[3] = "no sleep (S3): this PC has Modern Standby";
  EXPECT_EQ(CheckPowerAction(actions, 0).mark, CheckMark::None);
  EXPECT_EQ(CheckPowerAction(actions, 7).mark, CheckMark::None);
  EXPECT_EQ(CheckPowerAction(actions, 2),
            (CheckLine{CheckMark::Ok, "power-action",
                       CheckText(TextId::CheckPowerAvailable, {CheckText(TextId::CheckPowerModeHibernate)})}));
  EXPECT_EQ(CheckPowerAction(actions, 3),
            (CheckLine{CheckMark::Ng, "power-action",
                       CheckText(TextId::CheckPowerMissing, {CheckText(TextId::CheckPowerModeSuspend),
                                                             "no sleep (S3): this PC has Modern Standby"})}));
  EXPECT_EQ(actions.actionsTaken, 0);
}

}  // namespace
}  // namespace tavrel
