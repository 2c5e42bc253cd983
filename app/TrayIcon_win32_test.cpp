#include "app/TrayIcon_win32.h"

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/testing/RecordingSupportLog.h"

namespace tavrel {
namespace {

TEST(TrayIconRecord, FieldsAsTheShellIsGivenThem) {
  HWND window = reinterpret_cast<HWND>(0x1234);
  HICON icon = reinterpret_cast<HICON>(0x5678);
  NOTIFYICONDATAW r = TrayIconRecord(window, icon);
  EXPECT_EQ(r.cbSize, sizeof(NOTIFYICONDATAW));
  EXPECT_GT(r.cbSize, NOTIFYICONDATAW_V3_SIZE);  // the Vista form, with guidItem and hBalloonIcon
  EXPECT_EQ(r.hWnd, window);
  EXPECT_EQ(r.uID, 1u);
  EXPECT_EQ(r.uFlags, 7u);
  EXPECT_EQ(r.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(r.uCallbackMessage, 0x2020u);
  EXPECT_EQ(r.hIcon, icon);
  EXPECT_STREQ(r.szTip, L"Tavrel");
  // Nothing else set: no state, no balloon, the default version.
  EXPECT_EQ(r.dwState, 0u);
  EXPECT_EQ(r.dwStateMask, 0u);
  EXPECT_EQ(r.szInfo[0], L'\0');
  EXPECT_EQ(r.uVersion, 0u);
  EXPECT_EQ(r.szInfoTitle[0], L'\0');
  EXPECT_EQ(r.dwInfoFlags, 0u);
  EXPECT_EQ(r.hBalloonIcon, nullptr);
  // The tip is terminated right after its six characters, the rest of the field zero.
  for (std::size_t i = 6; i < sizeof r.szTip / sizeof r.szTip[0]; i++) ASSERT_EQ(r.szTip[i], L'\0') << i;
}

TEST(TrayIconRecord, TaskbarCreatedIsTheShellsRegisteredMessage) {
  UINT message = TaskbarCreatedMessage();
  EXPECT_GE(message, 0xC000u);  // registered messages live in 0xC000..0xFFFF
  EXPECT_EQ(message, ::RegisterWindowMessageW(L"TaskbarCreated"));
}

// Stand-ins for the shell: each call is written down with its arguments; whether the shell
// takes an add or a modify comes from the case at hand.
struct Shell {
  bool hasNotificationArea = true;
  bool hasIcon = false;
  std::vector<std::string> calls;
};
Shell shell;

WINBOOL WINAPI StandInNotifyIcon(DWORD message, PNOTIFYICONDATAW record) {
  const char* name = message == NIM_ADD      ? "add"
                     : message == NIM_MODIFY ? "modify"
                     : message == NIM_DELETE ? "delete"
                                             : "?";
  shell.calls.push_back(std::string(name) + " " + std::to_string(record->uID) + " " +
                        std::to_string(reinterpret_cast<std::uintptr_t>(record->hWnd)));
  switch (message) {
    case NIM_ADD:
      if (!shell.hasNotificationArea || shell.hasIcon) return FALSE;
      shell.hasIcon = true;
      return TRUE;
    case NIM_MODIFY: return shell.hasIcon;
    case NIM_DELETE: {
      bool had = shell.hasIcon;
      shell.hasIcon = false;
      return had;
    }
  }
  return FALSE;
}

std::vector<std::string> filterCalls;
WINBOOL WINAPI StandInFilter(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT status) {
  filterCalls.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(window)) + " " + std::to_string(message) + " " +
                        std::to_string(action) + " " + (status ? "status" : "null"));
  return TRUE;
}

const ShellCalls StandIns{StandInNotifyIcon, StandInFilter};
const HWND Window = reinterpret_cast<HWND>(0x1234);
const HICON Icon = reinterpret_cast<HICON>(0x5678);

TEST(ShellMessages, OnlyTheShellsMessageIsLetThroughToTheElevatedWindow) {
  filterCalls.clear();
  AllowShellMessages(Window, StandIns);
  // MSGFLT_ALLOW for the shell's message alone: the second copy runs elevated, as this one does.
  EXPECT_EQ(filterCalls, (std::vector<std::string>{"4660 " + std::to_string(TaskbarCreatedMessage()) + " 1 null"}));
}

TEST(TrayIcon, AnIconTheShellCouldNotTakeIsAddedWhenTheShellMakesItsArea) {
  shell = {};
  shell.hasNotificationArea = false;  // a logon start: Explorer is not ready yet
  testing::RecordingSupportLog log;
  TrayIcon tray(StandIns);
  EXPECT_FALSE(tray.Add(Window, Icon, &log));
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"add 1 4660", "modify 1 4660"}));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"notification-area icon: not added (no notification area yet), "
                                                   "added when the shell makes one"}));
  // "No" now leaves the window where it is: nothing could bring it back.
  EXPECT_FALSE(tray.EnsureShown());

  shell.hasNotificationArea = true;  // "TaskbarCreated"
  shell.calls.clear();
  EXPECT_TRUE(tray.AddAgain(&log));
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"add 1 4660"}));
  EXPECT_EQ(log.Texts().back(), "notification-area icon: added");
  EXPECT_TRUE(tray.EnsureShown());
}

TEST(TrayIcon, BeforeHidingTheShellIsAskedWhetherTheIconIsStillThere) {
  struct Case {
    const char* what;
    bool hasIcon, hasNotificationArea;
    bool shown;
    std::vector<std::string> calls;
  } cases[] = {
      {"still there", true, true, true, {"modify 1 4660"}},
      {"lost, added again", false, true, true, {"modify 1 4660", "add 1 4660"}},
      {"lost, no area to add it to", false, false, false, {"modify 1 4660", "add 1 4660"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell = {};
    TrayIcon tray(StandIns);
    ASSERT_TRUE(tray.Add(Window, Icon, nullptr));
    shell.hasIcon = c.hasIcon;
    shell.hasNotificationArea = c.hasNotificationArea;
    shell.calls.clear();
    EXPECT_EQ(tray.EnsureShown(), c.shown);
    EXPECT_EQ(shell.calls, c.calls);
  }

  // Never added (the idle window of an old Windows), or removed: nothing is asked or added.
  shell = {};
  TrayIcon never(StandIns);
  EXPECT_FALSE(never.EnsureShown());
  EXPECT_FALSE(never.AddAgain(nullptr));
  TrayIcon removed(StandIns);
  removed.Add(Window, Icon, nullptr);
  removed.Remove();
  shell.calls.clear();
  EXPECT_FALSE(removed.EnsureShown());
  EXPECT_FALSE(removed.AddAgain(nullptr));
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
}  // namespace tavrel
