#pragma once
// The notification-area icon and the shell's messages to the main window. Windows only.
#include <windows.h>
#include <shellapi.h>

namespace tavrel {

class SupportLog;

// The notification-area icon's callback message.
inline constexpr UINT TrayCallbackMessage = 0x2020;

// The record that adds and removes the icon: the full (Vista and later) size, id 1, the
// callback message, the icon and the tip "Tavrel"; version left at its default.
NOTIFYICONDATAW TrayIconRecord(HWND window, HICON icon);

// The message the shell broadcasts when its notification area is (re)created: after the
// shell restarted, or when it started after the program.
UINT TaskbarCreatedMessage();

// The functions the icon and the message filter call; the real ones unless a test puts
// others in.
struct ShellCalls {
  decltype(&::Shell_NotifyIconW) shellNotifyIcon = ::Shell_NotifyIconW;
  decltype(&::ChangeWindowMessageFilterEx) changeWindowMessageFilterEx = ::ChangeWindowMessageFilterEx;
};

// The program runs elevated, and Windows drops registered messages that a process of lower
// integrity (Explorer) sends to an elevated window unless the window lets them through: so
// "TaskbarCreated" must be allowed, or the icon never comes back. It alone: the program's own
// messages come from its own elevated copies, and letting them through would let any
// unelevated program quit it or open its settings.
void AllowShellMessages(HWND window, const ShellCalls& calls = {});

// The icon as the shell has it. A failed add is never taken for an icon in place: at a logon
// start the shell may have no notification area yet, and "TaskbarCreated" brings the next try.
class TrayIcon {
 public:
  explicit TrayIcon(const ShellCalls& calls = {}) : calls_(calls) {}

  // Adds the icon, or finds it still there. False, with a line in the support log (log may
  // be nullptr), when the shell took it neither way.
  bool Add(HWND window, HICON icon, SupportLog* log);
  // Asks the shell whether the icon is still there, and adds it again when it is not. False
  // when it is not there, or was never added.
  bool EnsureShown();
  // Once the icon was added (successfully or not): add it again, as after "TaskbarCreated".
  bool AddAgain(SupportLog* log);
  void Remove();
  bool Wanted() const { return wanted_; }

 private:
  ShellCalls calls_;
  NOTIFYICONDATAW record_ = {};
  bool wanted_ = false;
  bool missing_ = false;  // the last add failed
};

}  // namespace tavrel
