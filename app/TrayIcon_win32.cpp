#include "app/TrayIcon_win32.h"

#include "diag/SupportLog.h"

namespace tavrel {

NOTIFYICONDATAW TrayIconRecord(HWND window, HICON icon) {
  NOTIFYICONDATAW record = {};
  record.cbSize = sizeof(NOTIFYICONDATAW);
  record.hWnd = window;
  record.uID = 1;
  record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record.uCallbackMessage = TrayCallbackMessage;
  record.hIcon = icon;
  ::lstrcpyW(record.szTip, L"Tavrel");
  return record;
}

UINT TaskbarCreatedMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

void AllowShellMessages(HWND window, const ShellCalls& calls) {
  calls.changeWindowMessageFilterEx(window, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
}

bool TrayIcon::Add(HWND window, HICON icon, SupportLog* log) {
  record_ = TrayIconRecord(window, icon);
  wanted_ = true;
  return AddAgain(log);
}

bool TrayIcon::AddAgain(SupportLog* log) {
  if (!wanted_) return false;
  // An icon the shell still has refuses a second add, but takes a modify.
  if (calls_.shellNotifyIcon(NIM_ADD, &record_) || calls_.shellNotifyIcon(NIM_MODIFY, &record_)) {
    if (missing_) WriteLogLine(log, "notification-area icon: added");
    missing_ = false;
    return true;
  }
  if (!missing_)
    WriteLogLine(log, "notification-area icon: not added (no notification area yet), added when the shell makes one");
  missing_ = true;
  return false;
}

bool TrayIcon::EnsureShown() {
  if (!wanted_) return false;
  // A modify succeeds only while the shell has the icon.
  return calls_.shellNotifyIcon(NIM_MODIFY, &record_) || calls_.shellNotifyIcon(NIM_ADD, &record_);
}

void TrayIcon::Remove() {
  if (wanted_) calls_.shellNotifyIcon(NIM_DELETE, &record_);
  wanted_ = false;
}

}  // namespace tavrel
