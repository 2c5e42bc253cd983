#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace tavrel {

// Every text of the check, in one table (CheckTexts.cpp), so that they move together into the
// program's languages.
enum class CheckTextId {
  AdminYes,
  AdminNo,
  RadioOn,
  RadioOff,
  RadioNone,
  CarUnitAuthenticated,
  CarUnitNotAuthenticated,
  CarUnitNotAuthenticatedAllowed,
  CarUnitNone,
  HandsFreeRunning,
  HandsFreeStopped,
  HandsFreeNone,
  HandsFreeUnknown,
  PortNotSet,
  PortPresent,
  PortInUseByTavrel,
  PortHeld,
  PortMissing,
  MonitorFound,
  MonitorNone,
  LogonTaskThisCopy,
  LogonTaskOtherCopy,
  LogonTaskNotProtected,
  LogonTaskNone,
  LogonTaskUnknown,
  PowerOff,
  PowerAvailable,
  PowerMissing,
  PowerModeShutDown,
  PowerModeHibernate,
  PowerModeSuspend,
  SettingsInRange,
  SettingsNoFile,
  SettingsOutOfRange,
  SettingsOutOfRangeLinux,
  LinkNone,
  LinkLast,
  BluetoothdPresent,
  BluetoothdMissing,
  AdapterPowered,
  AdapterOff,
  AdapterNone,
  CarUnitTrusted,
  CarUnitNotTrusted,
  CarUnitNoneLinux,
  UinputWritable,
  UinputMissing,
  UinputDenied,
  DevicePortWritable,
  DevicePortMissing,
  DevicePortDenied,
  FeedOff,
  FeedTcp,
  InhibitGranted,
  InhibitRefused,
  ServiceEnabled,
  ServiceEnabledLinger,
  ServiceDisabled,
  CheckUsage,
  ReportNotWritten,
};

// The text of id with each "%s" replaced by the next of args, in order (a "%s" without an
// argument stays empty; the arguments are never read as formats).
std::string CheckText(CheckTextId id, std::initializer_list<std::string_view> args = {});

}  // namespace tavrel
