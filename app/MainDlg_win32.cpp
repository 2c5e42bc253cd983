#include "app/MainDlg_win32.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <shellapi.h>

#include "app/CheckDlg_win32.h"
#include "app/DialogLayer_win32.h"
#include "app/LinkWiring_win32.h"
#include "app/MainDialogLifecycle.h"
#include "app/PowerBroadcast_win32.h"
#include "app/QuitRequest_win32.h"
#include "app/SettingsDlg_win32.h"
#include "app/ShellOpen_win32.h"
#include "app/SingleInstance_win32.h"
#include "app/StatusMailbox.h"
#include "app/TouchCheck_win32.h"
#include "app/TrayIcon_win32.h"
#include "autostart/AutostartCommand.h"
#include "autostart/AutostartStateCache.h"
#include "autostart/LogonTaskXml.h"
#include "base/SharedFlags.h"
#include "base/Texts.h"
#include "base/Texts_win32.h"
#include "base/Ticks.h"
#include "base/WideText.h"
#include "check/LastLink.h"
#include "check/WindowsCheck.h"
#include "diag/LoggedStatusPanel.h"
#include "diag/SupportLogStart.h"
#include "power/PowerWatch.h"
#include "res/resource.h"
#include "settings/SettingsStore.h"

namespace tavrel {
namespace {

// Posted to the dialog when status texts are waiting in the mailbox.
constexpr UINT StatusTextsMessage = WM_APP + 1;
// Posted to the dialog to end the program (the machine-wide quit request, Windows closing the
// program); wParam counts the rounds spent closing what is open over the window.
constexpr UINT QuitMessage = WM_APP + 2;
// Rounds of closing popups and menus before the dialog ends regardless.
constexpr WPARAM QuitRounds = 20;

// The application's title: the executable's file name without its extension.
std::wstring ApplicationTitle() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  return name;
}

// Windows 8 (6.2) or later, as Windows reports its version to this program.
bool IsWindows8OrLater() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  ::GetVersionExW(&info);
  return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 2);
}

// How a touch check ended, for the support log.
const char* TouchCheckEndName(TouchCheckEnd end) {
  switch (end) {
    case TouchCheckEnd::Escape: return "Esc";
    case TouchCheckEnd::EndButton: return "end button";
    case TouchCheckEnd::Closed: return "closed";
    case TouchCheckEnd::Idle: return "no touch for 60 s";
    case TouchCheckEnd::NotOpened: return "not opened";
  }
  return "?";
}

// The window on top of those open over owner (owner itself when none is): the popup last
// active, or owner where one was never activated (opened from the notification-area menu while
// another program had the foreground); then the visible windows this thread has over that one,
// followed to the last (the touch check over the check window).
HWND TopPopup(HWND owner) {
  HWND popup = ::GetLastActivePopup(owner);
  struct Search {
    HWND owner;
    HWND found;
  };
  for (;;) {
    Search search{popup, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          if (::GetWindow(w, GW_OWNER) != s->owner || !::IsWindowVisible(w)) return TRUE;
          s->found = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.found) return popup;
    popup = search.found;
  }
}

// Rings the dialog through its message queue: never waits for the user-interface thread.
class DialogDoorbell : public WindowDoorbell {
 public:
  void Attach(HWND window) { dialog_ = window; }
  void Ring() override {
    HWND window = dialog_.load();
    if (window) ::PostMessageW(window, StatusTextsMessage, 0, 0);
  }
  bool IsWindowVisible() override {
    HWND window = dialog_.load();
    return window && ::IsWindowVisible(window);
  }

 private:
  std::atomic<HWND> dialog_{nullptr};
};

// What the threads share with the window. It lives as long as the process: a thread that ends
// late, or is ended by force, never finds any of it freed while the program exits.
struct ThreadShared {
  SharedFlags flags;
  Ticks ticks;
  DialogDoorbell doorbell;
  StatusMailbox status{doorbell};
};

ThreadShared& Shared() {
  static ThreadShared& shared = *new ThreadShared;
  return shared;
}

class CAboutDlg : public CModalDialog {
 public:
  explicit CAboutDlg(HWND owner) : CModalDialog(IDD_ABOUTBOX, owner) {}
};

class CMainDlg : public CModalDialog, private WindowPart {
 public:
  CMainDlg(HINSTANCE instance, const std::string& iniPath, const StartOptions& options, SupportLog* log)
      : CModalDialog(IDD_TAVREL_HOST_WIN_DIALOG),
        instance_(instance),
        iniPath_(iniPath),
        options_(options),
        log_(log),
        appTitle_(ApplicationTitle()),
        windowIcon_(::LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME))),
        settings_(CreateSettingsStore(iniPath)),
        logonTask_(CreateLogonTask(LogonTaskName)),
        autostart_([] { return CreateLogonTask(LogonTaskName); }) {}

 protected:
  void DoDataExchange(CDataExchange& exchange) override {
    exchange.Control(IDC_CAR_UNIT_LINE, carUnitLine_);
    exchange.Control(IDC_HOST_LINE, hostLine_);
    exchange.Control(IDC_LINK_LINE, linkLine_);
    exchange.Control(IDC_RESUME_WAIT, resumeButton_);
    exchange.Control(IDC_DETAIL_TEXT, detailText_);
  }
  BOOL OnInitDialog() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  // The message map's handlers.
  bool OnSysCommand(UINT command);
  bool OnPaint();
  HICON OnQueryDragIcon() { return windowIcon_; }
  void OnDestroy();
  LRESULT OnTrayNotify(WPARAM iconId, LPARAM mouseMessage);
  void OnTaskbarCreated();
  void OnShowFirstCopy(WPARAM request);
  void OnSettings();
  void OnCheck();
  void OnClose();
  void OnResumeWait();
  void OnPowerBroadcast(WPARAM event, LPARAM data);
  void OnOkCancel() {}  // Enter and Esc do not close the dialog
  void OnTrayExit() { HideToTray(); }
  void OnTrayAutostart();
  void OnSavePosition();
  void OnOpenIni();
  void OnStatusTexts();
  void OnQuit(WPARAM round);

  // Hides the window, but only while the notification-area icon is there to bring it back,
  // as the shell says now (it may have lost the icon without telling).
  void HideToTray() {
    if (tray_.EnsureShown()) ::ShowWindow(hwnd_, SW_HIDE);
  }
  // The displays changed: the touch target follows its monitor.
  void RetakeTouchTarget() {
    if (link_ && lifecycle_ && lifecycle_->Started()) link_->RetakeTouchTarget();
  }

  // WindowPart.
  void AddTrayIcon() override;
  void RemoveTrayIcon() override;
  void MoveWindow(const WindowPosition& position) override {
    // Used as it stands, even outside every monitor.
    ::SetWindowPos(hwnd_, HWND_TOP, position.left, position.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  }

  HINSTANCE instance_;
  std::string iniPath_;
  StartOptions options_;
  SupportLog* log_;
  std::wstring appTitle_;

  CControl carUnitLine_;
  CControl hostLine_;
  CControl linkLine_;
  CControl resumeButton_;
  CControl detailText_;
  HICON windowIcon_ = nullptr;
  HICON trayIcon_ = nullptr;
  TrayIcon tray_;

  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<LogonTask> logonTask_;
  // The menu item's check mark, read ahead so that the Task Scheduler never holds up the menu.
  AutostartStateCache autostart_;
  AutostartState autostartShown_ = AutostartState::Off;  // as the menu showed it last
  // Made once the window exists, and never freed: their threads may outlive the dialog.
  LinkWiring* link_ = nullptr;
  PowerWatch* powerWatch_ = nullptr;
  std::unique_ptr<MainDialogLifecycle> lifecycle_;
  ResumeWatch resumeWatch_;
  HPOWERNOTIFY displayNotification_ = nullptr;
  QuitListener quitListener_;
};

BOOL CMainDlg::OnInitDialog() {
  CModalDialog::OnInitDialog();
  ThreadShared& shared = Shared();
  // Status writes reach this window from here on; no thread that writes runs yet.
  shared.doorbell.Attach(hwnd_);
  MarkMainWindow(hwnd_);
  AllowShellMessages(hwnd_);
  // An installer's "--quit" (as SYSTEM, from session 0) reaches this copy here, the idle
  // window of an old Windows included.
  std::string why;
  if (!quitListener_.Start(hwnd_, QuitMessage, why))
    WriteLogLine(log_, "quit request: not listened to: %s", why.c_str());

  if (HMENU systemMenu = ::GetSystemMenu(hwnd_, FALSE)) {
    ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, Widen(Text(TextId::AboutMenuItem)).c_str());
  }

  ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowIcon_));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowIcon_));

  if (!IsWindows8OrLater()) {
    // An idle window: no notification-area icon, no settings, no threads.
    ::MessageBoxW(hwnd_, Widen(Text(TextId::VersionMessage)).c_str(), appTitle_.c_str(), MB_OK);
    return FALSE;
  }

  // Sign-in on wake shuts the car unit out after every resume: worth a line for whoever helps.
  LogWakeSignIn(log_);
  // With the support log, the status lines' changes go there too. Never freed, like the rest.
  StatusPanel& status = log_ ? *new LoggedStatusPanel(shared.status, *log_) : static_cast<StatusPanel&>(shared.status);
  link_ = new LinkWiring(shared.flags, shared.ticks, status, hwnd_, options_.linkTcpPort,
                         ReadBtAuthenticate(*settings_) > 0, log_);
  link_->RecordLastLink(LastLinkPath(iniPath_));
  powerWatch_ = new PowerWatch(shared.flags, *CreateMonitorList().release(), *CreatePowerActions(log_).release(),
                               shared.ticks, log_);
  lifecycle_ = std::make_unique<MainDialogLifecycle>(shared.flags, shared.ticks, *settings_,
                                                     static_cast<WindowPart&>(*this), *link_, *powerWatch_);
  lifecycle_->Start();
  // A Modern Standby PC may resume without PBT_APMRESUMEAUTOMATIC: the screen waking tells.
  displayNotification_ = RegisterDisplayNotification(hwnd_);
  lifecycle_->NoteStartSettings(log_ ? 1 : 0, ReadBtAuthenticate(*settings_), ReadLanguage(*settings_));
  autostart_.Refresh();
  if (options_.openSettings) {
    ::PostMessageW(hwnd_, ShowFirstCopyMessage(), ShowSettingsRequest, 0);
  } else if (options_.openCheck) {
    ::PostMessageW(hwnd_, ShowFirstCopyMessage(), ShowCheckRequest, 0);
  }
  return TRUE;
}

bool CMainDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SYSCOMMAND: return OnSysCommand(static_cast<UINT>(wParam));
    case WM_PAINT: return OnPaint();
    case WM_QUERYDRAGICON: result = reinterpret_cast<LRESULT>(OnQueryDragIcon()); return true;
    case WM_DESTROY: OnDestroy(); return false;  // and the default processing
    case TrayCallbackMessage: result = OnTrayNotify(wParam, lParam); return true;
    case WM_CLOSE: OnClose(); return true;
    case StatusTextsMessage: OnStatusTexts(); return true;
    case QuitMessage: OnQuit(wParam); return true;
    // Restart Manager (an installer with its full window, Windows Update) closes programs
    // with these (ENDSESSION_CLOSEAPP); a log-off or shut-down sends them too.
    case WM_QUERYENDSESSION: result = TRUE; return true;
    case WM_ENDSESSION:
      if (wParam) OnQuit(0);
      return true;
    case WM_DISPLAYCHANGE: RetakeTouchTarget(); return false;
    case WM_POWERBROADCAST:
      OnPowerBroadcast(wParam, lParam);
      result = TRUE;
      return true;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_RESUME_WAIT: OnResumeWait(); return true;
        case IDOK:
        case IDCANCEL: OnOkCancel(); return true;
        case ID_TRAY_EXIT: OnTrayExit(); return true;
        case ID_TRAY_AUTOSTART: OnTrayAutostart(); return true;
        case ID_TRAY_SETTINGS: OnSettings(); return true;
        case ID_TRAY_CHECK: OnCheck(); return true;
        case IDC_SAVE_POSITION: OnSavePosition(); return true;
        case IDC_OPEN_INI: OnOpenIni(); return true;
      }
      return false;
  }
  if (message == TaskbarCreatedMessage()) {
    OnTaskbarCreated();
    return true;
  }
  if (message == ShowFirstCopyMessage()) {
    OnShowFirstCopy(wParam);
    return true;
  }
  return false;
}

bool CMainDlg::OnSysCommand(UINT command) {
  if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;  // Close, Alt+F4 and the rest
  CAboutDlg about(hwnd_);
  about.DoModal();
  return true;
}

bool CMainDlg::OnPaint() {
  if (!::IsIconic(hwnd_)) return false;  // the dialog's normal painting
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(hwnd_, &paint);
  ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  ::GetClientRect(hwnd_, &client);
  int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, windowIcon_);
  ::EndPaint(hwnd_, &paint);
  return true;
}

void CMainDlg::OnDestroy() {
  quitListener_.Stop();
  if (displayNotification_) ::UnregisterPowerSettingNotification(displayNotification_);
  displayNotification_ = nullptr;
  if (lifecycle_) {
    lifecycle_->Stop();
  } else {
    Shared().flags.hostRunning = 0;
  }
  // Nothing writes any more; whatever a thread ended by force left behind stays unread.
  Shared().doorbell.Attach(nullptr);
  ::RemovePropW(hwnd_, MainWindowProperty);
}

LRESULT CMainDlg::OnTrayNotify(WPARAM, LPARAM mouseMessage) {
  switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDOWN:
      ::ShowWindow(hwnd_, SW_SHOW);
      ::SetForegroundWindow(hwnd_);
      break;
    case WM_RBUTTONDOWN: {
      RECT desktop;
      ::GetWindowRect(::GetDesktopWindow(), &desktop);
      ::SetForegroundWindow(hwnd_);
      if (HMENU menu = LoadLanguageMenu(IDR_TRAY_MENU)) {
        // Checked while the logon task starts this copy, as last read; a fresh read starts
        // now for the next time (the task may be changed from the command line or the Task
        // Scheduler's own window).
        autostartShown_ = autostart_.Last();
        autostart_.Refresh();
        ::CheckMenuItem(menu, ID_TRAY_AUTOSTART,
                        MF_BYCOMMAND | (autostartShown_ == AutostartState::ThisCopy ? MF_CHECKED : MF_UNCHECKED));
        ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, desktop.right,
                         desktop.bottom, 0, hwnd_, nullptr);
        ::DestroyMenu(menu);
      }
      break;
    }
  }
  return 0;
}

// The shell's notification area was made anew (the shell restarted, or it started after this
// program): the icon it had is gone, so add it again.
void CMainDlg::OnTaskbarCreated() { tray_.AddAgain(log_); }

// Another start in this session: it ends, and this window comes to the front instead.
void CMainDlg::OnShowFirstCopy(WPARAM request) {
  ::ShowWindow(hwnd_, SW_SHOW);
  if (::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
  ::SetForegroundWindow(hwnd_);
  if (request == ShowSettingsRequest) OnSettings();
  if (request == ShowCheckRequest) OnCheck();
}

// The settings window, over this one. Applied at once after each save, as far as it can be.
void CMainDlg::OnSettings() {
  HWND open = TopPopup(hwnd_);
  if (open != hwnd_) {  // the settings window (or another) is open already: to the front
    ::SetForegroundWindow(open);
    return;
  }
  ::ShowWindow(hwnd_, SW_SHOW);
  SettingsWindowHooks hooks;
  hooks.applied = [this] {
    std::string later;
    if (!lifecycle_) return later;
    for (const std::string& key : lifecycle_->Reapply()) later += (later.empty() ? "" : ", ") + key;
    return later;
  };
  // As Yes in the quit prompt: the dialog ends and everything stops in its order.
  hooks.restart = [this] { EndDialog(MainDialogRestart); };
  RunSettingsDialog(hwnd_, iniPath_, hooks);
}

// The check window, over this one. The check runs inside this copy: the NMEA ports its writers
// hold are not opened, their state is asked instead.
void CMainDlg::OnCheck() {
  HWND open = TopPopup(hwnd_);
  if (open != hwnd_) {  // the settings window, the check window or another is open: to the front
    ::SetForegroundWindow(open);
    return;
  }
  ::ShowWindow(hwnd_, SW_SHOW);
  LinkWiring* link = link_;  // none in the idle window of an old Windows: no port is held
  auto runCheck = [iniPath = iniPath_, link] {
    std::optional<std::vector<std::string>> missing;
    if (link) missing = link->MissingNmeaPorts();
    return CheckThisPc(iniPath, RunningCopy{true, missing});
  };
  CheckWindowHooks hooks;
  if (link) {
    hooks.touchCheck = [this, link](HWND checkWindow) {
      const TouchCheckResult result = RunTouchCheck(checkWindow, *link);
      WriteLogLine(log_, "touch check: ended (%s), %lld touches, %lld not delivered", TouchCheckEndName(result.end),
                   static_cast<long long>(result.touches), static_cast<long long>(result.undelivered));
    };
  }
  RunCheckDialog(hwnd_, SupportLogFolder(iniPath_), runCheck, hooks);
}

void CMainDlg::OnClose() {
  // What the default processing of a dialog does with a close request: a cancel command,
  // which is ignored.
  ::PostMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(hwnd_, IDCANCEL)));
  switch (::MessageBoxW(hwnd_, Widen(Text(TextId::QuitPrompt)).c_str(), appTitle_.c_str(), MB_YESNOCANCEL)) {
    case IDYES: EndDialog(0); break;
    case IDNO: HideToTray(); break;
  }
}

void CMainDlg::OnTrayAutostart() {
  AutostartOutcome outcome = SwitchAutostart(*logonTask_, autostartShown_);
  if (outcome.exitCode == 0) {
    autostart_.Set(autostartShown_ == AutostartState::ThisCopy ? AutostartState::Off : AutostartState::ThisCopy);
  } else {
    autostart_.Refresh();
    ::MessageBoxW(hwnd_, Widen(outcome.message).c_str(), appTitle_.c_str(), MB_OK | MB_ICONERROR);
  }
}

void CMainDlg::OnResumeWait() {
  Shared().flags.waitPaused = 0;
  resumeButton_.ShowWindow(SW_HIDE);
}

// Windows resumed: a listener from before the sleep may be deaf without ever failing, so the
// host starts afresh, and a wait that gave up before the sleep goes on by itself.
void CMainDlg::OnPowerBroadcast(WPARAM event, LPARAM data) {
  if (!lifecycle_ || !resumeWatch_.Note(event, data, ::GetTickCount64(), Shared().flags)) return;
  RetakeTouchTarget();
  resumeButton_.ShowWindow(SW_HIDE);
}

void CMainDlg::OnSavePosition() {
  RECT r;
  ::GetWindowRect(hwnd_, &r);
  if (r.top <= -10000 || r.left <= -10000) return;  // minimized windows lie at -32000
  WriteWindowPosition(*settings_, WindowPosition{r.left, r.top});
}

void CMainDlg::OnOpenIni() { OpenWithShell(iniPath_); }

void CMainDlg::OnStatusTexts() {
  bool showResume = false;
  for (const StatusUpdate& update : Shared().status.TakeTexts(showResume)) {
    std::wstring text = Widen(update.text);
    switch (update.control) {
      case StatusControl::CarUnitLine: carUnitLine_.SetWindowText(text); break;
      case StatusControl::HostLine: hostLine_.SetWindowText(text); break;
      case StatusControl::LinkLine: linkLine_.SetWindowText(text); break;
      case StatusControl::DetailText: detailText_.SetWindowText(text); break;
    }
  }
  // The host resumes a paused wait by itself when the car unit shows up.
  if (Shared().flags.waitPaused == 0)
    resumeButton_.ShowWindow(SW_HIDE);
  else if (showResume)
    resumeButton_.ShowWindow(SW_SHOW);
}

// Ends the program as Yes in the quit prompt does. EndDialog takes effect only once every
// nested modal loop has ended (the settings window, the quit prompt, the About box, a menu),
// so those are closed first, one a round, the request coming back after each.
void CMainDlg::OnQuit(WPARAM round) {
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  bool inMenu = ::GetGUIThreadInfo(::GetCurrentThreadId(), &gui) && (gui.flags & GUI_INMENUMODE);
  if (inMenu) ::EndMenu();
  HWND popup = TopPopup(hwnd_);
  if ((inMenu || popup != hwnd_) && round < QuitRounds) {
    if (popup != hwnd_) {
      wchar_t className[16] = {};
      ::GetClassNameW(popup, className, 16);
      if (::lstrcmpW(className, L"#32770") == 0) {
        ::EndDialog(popup, IDCANCEL);  // as Cancel, also where the box has no Cancel button
      } else {
        ::PostMessageW(popup, WM_CLOSE, 0, 0);
      }
    }
    ::PostMessageW(hwnd_, QuitMessage, round + 1, 0);
    return;
  }
  EndDialog(0);
}

void CMainDlg::AddTrayIcon() {
  if (!trayIcon_) {
    trayIcon_ = static_cast<HICON>(
        ::LoadImageW(instance_, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  }
  tray_.Add(hwnd_, trayIcon_, log_);
}

void CMainDlg::RemoveTrayIcon() { tray_.Remove(); }

}  // namespace

int RunMainDialog(HINSTANCE instance, const std::string& iniPath, const StartOptions& options, SupportLog* log) {
  CMainDlg dialog(instance, iniPath, options, log);
  return static_cast<int>(dialog.DoModal());
}

}  // namespace tavrel
