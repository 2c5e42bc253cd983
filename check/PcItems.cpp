#include "check/PcItems.h"

#include <cstdio>
#include <string>

#include "autostart/AutostartCommand.h"
#include "check/CheckTexts.h"

namespace tavrel {

CheckLine CheckAdmin(bool elevated) {
  if (elevated) return {CheckMark::Ok, "admin", CheckText(TextId::CheckAdminYes)};
  return {CheckMark::Ng, "admin", CheckText(TextId::CheckAdminNo)};
}

CheckLine CheckCarUnitMonitor(MonitorList& monitors, CheckProbe& probe) {
  for (const MonitorRect& monitor : monitors.Monitors()) {
    if (!IsCarUnitMonitor(monitor)) continue;
    char rect[96];
    std::snprintf(rect, sizeof rect, "(%d,%d)-(%d,%d) %dx%d", int(monitor.left), int(monitor.top), int(monitor.right),
                  int(monitor.bottom), int(monitor.right - monitor.left), int(monitor.bottom - monitor.top));
    const int scale = probe.ScalePercent(monitor);
    const std::string scaleText = scale > 0 ? std::to_string(scale) + "%" : "?";
    return {CheckMark::Ok, "car-unit-monitor", CheckText(TextId::CheckMonitorFound, {rect, scaleText})};
  }
  return {CheckMark::Ng, "car-unit-monitor", CheckText(TextId::CheckMonitorNone)};
}

CheckLine CheckLogonTask(LogonTask& task) {
  std::string command;
  const TaskStatus status = task.Find(command);
  if (status == TaskNotFound || status == TaskPathNotFound)
    return {CheckMark::None, "logon-task", CheckText(TextId::CheckLogonTaskNone)};
  if (status != TaskOk) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(status));
    return {CheckMark::Ng, "logon-task", CheckText(TextId::CheckLogonTaskUnknown, {code})};
  }
  const std::string self = task.ProgramPath();
  if (!StartsThisProgram(command, self))
    return {CheckMark::Ng, "logon-task", CheckText(TextId::CheckLogonTaskOtherCopy, {command})};
  if (task.PlaceOf(self) != ProgramPlace::Protected)
    return {CheckMark::Ng, "logon-task", CheckText(TextId::CheckLogonTaskNotProtected, {self})};
  return {CheckMark::Ok, "logon-task", CheckText(TextId::CheckLogonTaskThisCopy, {self})};
}

CheckLine CheckPowerAction(PowerActions& actions, int autoPowerOff) {
  if (autoPowerOff < 1 || autoPowerOff > 3) return {CheckMark::None, "power-action", CheckText(TextId::CheckPowerOff)};
  const std::string action = CheckText(autoPowerOff == 1   ? TextId::CheckPowerModeShutDown
                                       : autoPowerOff == 2 ? TextId::CheckPowerModeHibernate
                                                           : TextId::CheckPowerModeSuspend);
  std::string why;
  if (actions.HasAction(autoPowerOff, why))
    return {CheckMark::Ok, "power-action", CheckText(TextId::CheckPowerAvailable, {action})};
  return {CheckMark::Ng, "power-action", CheckText(TextId::CheckPowerMissing, {action, why})};
}

}  // namespace tavrel
