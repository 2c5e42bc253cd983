#include "app/PowerBroadcast_win32.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// A broadcast as the window receives it, at a time in seconds.
struct Broadcast {
  int atSeconds;
  WPARAM event;
  int display;  // the console display's state for PBT_POWERSETTINGCHANGE; -1: another setting
};

// The record Windows points lParam at: the setting, its length and a DWORD of data.
struct DisplaySetting {
  POWERBROADCAST_SETTING head;
  BYTE rest[sizeof(DWORD)];
};

// Which broadcasts of the sequence were taken as a resume, and what each left in the flags.
std::string Resumes(const std::vector<Broadcast>& sequence) {
  ResumeWatch watch;
  SharedFlags flags;
  std::string taken;
  for (const Broadcast& b : sequence) {
    DisplaySetting setting = {};
    setting.head.PowerSetting = GUID_CONSOLE_DISPLAY_STATE;
    if (b.display < 0) setting.head.PowerSetting = GUID_ACDC_POWER_SOURCE;
    setting.head.DataLength = sizeof(DWORD);
    const DWORD state = static_cast<DWORD>(b.display < 0 ? 0 : b.display);
    std::memcpy(setting.head.Data, &state, sizeof state);
    flags.powerResumed = 0;
    flags.waitPaused = 1;
    const bool resumed = watch.Note(b.event, b.event == PBT_POWERSETTINGCHANGE ? reinterpret_cast<LPARAM>(&setting) : 0,
                                    static_cast<std::uint64_t>(b.atSeconds) * 1000 + 1, flags);
    EXPECT_EQ(flags.powerResumed, resumed ? 1 : 0);
    EXPECT_EQ(flags.waitPaused, resumed ? 0 : 1);
    taken += resumed ? 'R' : '.';
  }
  return taken;
}

TEST(PowerBroadcast, OnlyTheAutomaticResumeStartsAFreshCycleAndEndsAPause) {
  for (WPARAM event : {PBT_APMRESUMEAUTOMATIC, PBT_APMSUSPEND, PBT_APMRESUMESUSPEND, PBT_APMPOWERSTATUSCHANGE}) {
    SCOPED_TRACE(event);
    EXPECT_EQ(Resumes({{0, event, 0}}), event == PBT_APMRESUMEAUTOMATIC ? "R" : ".");
  }
  EXPECT_EQ(PBT_APMRESUMEAUTOMATIC, 0x12);
}

// Modern Standby may withhold the automatic resume: the console display on again after more
// than a minute off stands for it, once per resume, whichever of the two comes first.
TEST(PowerBroadcast, TheDisplayOnAfterAMinuteOffIsAResumeOncePerResume) {
  const WPARAM Setting = PBT_POWERSETTINGCHANGE;
  const WPARAM Automatic = PBT_APMRESUMEAUTOMATIC;
  struct Case {
    const char* name;
    std::vector<Broadcast> sequence;
    const char* resumes;
  } cases[] = {
      {"on at registration", {{0, Setting, 1}}, "."},
      {"off for a minute and a second", {{0, Setting, 1}, {10, Setting, 0}, {71, Setting, 1}}, "..R"},
      {"off for a minute only", {{10, Setting, 0}, {70, Setting, 1}}, ".."},
      {"dimmed is neither off nor on",
       {{10, Setting, 0}, {40, Setting, 2}, {80, Setting, 0}, {90, Setting, 1}},
       "...R"},
      {"dimmed after on", {{10, Setting, 2}, {200, Setting, 1}}, ".."},
      {"another setting", {{10, Setting, -1}, {200, Setting, -1}}, ".."},
      {"the automatic resume after the display", {{0, Setting, 0}, {100, Setting, 1}, {102, Automatic, 0}}, ".R."},
      {"the display after the automatic resume", {{0, Setting, 0}, {100, Automatic, 0}, {102, Setting, 1}}, ".R."},
      {"a later automatic resume is a new one", {{0, Setting, 0}, {100, Setting, 1}, {300, Automatic, 0}}, ".RR"},
      {"two resumes by the display",
       {{0, Setting, 0}, {100, Setting, 1}, {200, Setting, 0}, {300, Setting, 1}},
       ".R.R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Resumes(c.sequence), c.resumes);
  }
}

// The registration asks for the console display's state, as messages to the window.
HWND registeredWindow = nullptr;
GUID registeredSetting = {};
DWORD registeredFlags = 99;
HPOWERNOTIFY WINAPI StandInRegister(HANDLE recipient, LPCGUID setting, DWORD flags) {
  registeredWindow = static_cast<HWND>(recipient);
  registeredSetting = *setting;
  registeredFlags = flags;
  return reinterpret_cast<HPOWERNOTIFY>(0x42);
}

TEST(PowerBroadcast, TheDisplayNotificationGoesToTheWindow) {
  HWND window = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(RegisterDisplayNotification(window, StandInRegister), reinterpret_cast<HPOWERNOTIFY>(0x42));
  EXPECT_EQ(registeredWindow, window);
  EXPECT_TRUE(IsEqualGUID(registeredSetting, GUID_CONSOLE_DISPLAY_STATE));
  EXPECT_EQ(registeredFlags, static_cast<DWORD>(DEVICE_NOTIFY_WINDOW_HANDLE));
}

}  // namespace
}  // namespace tavrel
