#pragma once
// The Windows check's items about the PC itself: rights, the car unit's monitor, the logon
// task and the power-off action.
#include "autostart/LogonTask.h"
#include "check/CheckProbe.h"
#include "check/CheckReport.h"
#include "power/PowerWatch.h"

namespace tavrel {

CheckLine CheckAdmin(bool elevated);
// The first monitor of a car unit's size, its rectangle and scale.
CheckLine CheckCarUnitMonitor(MonitorList& monitors, CheckProbe& probe);
// Registered and starting this copy, which lies where the logon task may start it elevated;
// or not registered.
CheckLine CheckLogonTask(LogonTask& task);
// auto_power_off's action (1 to 3) on this PC, or off.
CheckLine CheckPowerAction(PowerActions& actions, int autoPowerOff);

}  // namespace tavrel
