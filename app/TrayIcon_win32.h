#pragma once
// The notification-area icon's record. Windows only.
#include <windows.h>
#include <shellapi.h>

namespace tavrel {

// The notification-area icon's callback message.
inline constexpr UINT TrayCallbackMessage = 0x2020;

// The record that adds and removes the icon: the full (Vista and later) size, id 1, the
// callback message, the icon and the tip "Tavrel"; version left at its default.
NOTIFYICONDATAW TrayIconRecord(HWND window, HICON icon);

// The message the shell broadcasts when its notification area is (re)created: after the
// shell restarted, or when it started after the program.
UINT TaskbarCreatedMessage();

}  // namespace tavrel
