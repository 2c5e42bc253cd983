#include "app/TrayIcon_win32.h"

#include <cwchar>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavrel
