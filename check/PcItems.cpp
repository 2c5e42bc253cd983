#include "check/PcItems.h"

#include <cstdio>
#include <string>

#include "autostart/AutostartCommand.h"
#include "check/CheckTexts.h"

namespace tavrel {

CheckLine CheckAdmin(bool elevated) {
  if (elevated) return {CheckMark::Ok, "admin", CheckText(CheckTextId::AdminYes)};
  return {CheckMark::Ng, "admin", CheckText(CheckTextId::AdminNo)};
}

CheckLine CheckCarUnitMonitor(MonitorList& monitors, CheckProbe& probe) {
  for (const MonitorRect& monitor : monitors.Monitors()) {
    if (!IsCarUnitMonitor(monitor)) continue;
    char rect[96];
    std::snprintf(rect, sizeof rect, "(%d,%d)-(%d,%d) %dx%d", int(monitor.left), int(monitor.top), int(monitor.right),
                  int(monitor.bottom), int(monitor.right - monitor.left), int(monitor.bottom - monitor.top));
    const int scale = probe.ScalePercent(monitor);
    const std::string scaleText = scale > 0 ? std::to_string(scale) + "%" : "?";
    return {CheckMark::Ok, "car-unit-monitor", CheckText(CheckTextId::MonitorFound, {rect, scaleText})};
  }
  return {CheckMark::Ng, "car-unit-monitor", CheckText(CheckTextId::MonitorNone)};
}

CheckLine CheckLogonTask(LogonTask& task) {
  std::string command;
  const TaskStatus status = task.Find(command);
  if (status == TaskNotFound || status == TaskPathNotFound)
    return {CheckMark::None, "logon-task", CheckText(CheckTextId::LogonTaskNone)};
  if (status != TaskOk) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(status));
    return {CheckMark::Ng, "logon-task", CheckText(CheckTextId::LogonTaskUnknown, {code})};
  }
  const std::string self = task.ProgramPath();
  if (!StartsThisProgram(command, self))
    return {CheckMark::Ng, "logon-task", CheckText(CheckTextId::LogonTaskOtherCopy, {command})};
  if (task.PlaceOf(self) != ProgramPlace::Protected)
    return {CheckMark::Ng, "logon-task", CheckText(CheckTextId::LogonTaskNotProtected, {self})};
  return {CheckMark::Ok, "logon-task", CheckText(CheckTextId::LogonTaskThisCopy, {self})};
}

CheckLine CheckPowerAction(PowerActions& actions, int autoPowerOff) {
  if (autoPowerOff < 1 || autoPowerOff > 3) return {CheckMark::None, "power-action", CheckText(CheckTextId::PowerOff)};
  const std::string action = CheckText(autoPowerOff == 1   ? CheckTextId::PowerModeShutDown
                                       : autoPowerOff == 2 ? CheckTextId::PowerModeHibernate
                                                           : CheckTextId::PowerModeSuspend);
  std::string why;
  if (actions.HasAction(autoPowerOff, why))
    return {CheckMark::Ok, "power-action", CheckText(CheckTextId::PowerAvailable, {action})};
  return {CheckMark::Ng, "power-action", CheckText(CheckTextId::PowerMissing, {action, why})};
}

}  // namespace tavrel
