#include "app/MainDlg_win32.h"

#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/LinkParts_win32.h"
#include "app/MainDialogRun.h"
#include "app/PowerWatch.h"
#include "app/TavrelApp.h"
#include "link/WideText.h"
#include "res/resource.h"

namespace tavrel {

namespace {

constexpr wchar_t VersionMessage[] = L"Windows 8以降のOSが必要です";
constexpr wchar_t QuitPrompt[] = L"Tavrelを終了しますか？\r\n(いいえでタスクトレイにしまう)\r\n";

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

}  // namespace

CAboutDlg::CAboutDlg(HWND owner) : CModalDialog(IDD_ABOUTBOX, owner) {}

void DialogDoorbell::Ring() {
  HWND window = dialog.load();
  if (window) ::PostMessageW(window, StatusTextsMessage, 0, 0);
}

bool DialogDoorbell::IsWindowVisible() {
  HWND window = dialog.load();
  return window && ::IsWindowVisible(window);
}

CMainDlg::CMainDlg(HINSTANCE instance, const std::string& iniPath, std::uint16_t linkTcpPort)
    : CModalDialog(IDD_TAVREL_HOST_WIN_DIALOG),
      instance(instance),
      iniPath(iniPath),
      appTitle(ApplicationTitle()),
      windowIcon(::LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME))),
      settings(MakeProfileSettingsStore(iniPath)),
      linkParts(std::make_unique<LinkParts>(flags, ticks, status, linkTcpPort)),
      monitors(MakeSystemMonitorList()),
      powerActions(MakeSystemPowerActions()),
      powerWatch(std::make_unique<PowerWatch>(flags, *monitors, *powerActions, ticks)),
      lifecycle(std::make_unique<MainDialogLifecycle>(flags, ticks, *settings,
                                                      static_cast<DialogParts&>(*this))) {}

CMainDlg::~CMainDlg() = default;

void CMainDlg::DoDataExchange(CDataExchange& exchange) {
  exchange.Control(IDC_CAR_UNIT_LINE, carUnitLine);
  exchange.Control(IDC_HOST_LINE, hostLine);
  exchange.Control(IDC_LINK_LINE, linkLine);
  exchange.Control(IDC_RESUME_WAIT, resumeButton);
  exchange.Control(IDC_DETAIL_TEXT, detailText);
}

BOOL CMainDlg::OnInitDialog() {
  CModalDialog::OnInitDialog();
  // Status writes reach this window from here on; no thread that writes runs yet.
  doorbell.Attach(hwnd);

  if (HMENU systemMenu = ::GetSystemMenu(hwnd, FALSE)) {
    wchar_t aboutText[256] = {};
    if (::LoadStringW(instance, IDS_ABOUTBOX, aboutText, 256) > 0) {
      ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutText);
    }
  }

  ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowIcon));
  ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowIcon));

  if (!IsWindows8OrLater()) {
    // An idle window: no notification-area icon, no settings, no threads.
    ::MessageBoxW(hwnd, VersionMessage, appTitle.c_str(), MB_OK);
    return FALSE;
  }

  lifecycle->Start();
  return TRUE;
}

bool CMainDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SYSCOMMAND:
      return OnSysCommand(static_cast<UINT>(wParam));
    case WM_PAINT:
      return OnPaint();
    case WM_QUERYDRAGICON:
      result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;  // and the default processing
    case WM_POWERBROADCAST:
      return OnPowerBroadcast();
    case TrayCallbackMessage:
      result = OnTrayNotify(wParam, lParam);
      return true;
    case WM_CLOSE:
      OnClose();
      return true;
    case WM_TIMER:
      return OnTimer();
    case StatusTextsMessage:
      OnStatusTexts();
      return true;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_RESUME_WAIT:
          OnResumeWait();
          return true;
        case IDOK:
        case IDCANCEL:
          OnOkCancel();
          return true;
        case ID_TRAY_EXIT:
          OnTrayExit();
          return true;
        case IDC_SAVE_POSITION:
          OnSavePosition();
          return true;
        case IDC_OPEN_INI:
          OnOpenIni();
          return true;
      }
      return false;
  }
  return false;
}

bool CMainDlg::OnSysCommand(UINT command) {
  if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;  // Close, Alt+F4 and the rest
  CAboutDlg about(hwnd);
  about.DoModal();
  return true;
}

bool CMainDlg::OnPaint() {
  if (!::IsIconic(hwnd)) return false;  // the dialog's normal painting
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(hwnd, &paint);
  ::SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  ::GetClientRect(hwnd, &client);
  int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, windowIcon);
  ::EndPaint(hwnd, &paint);
  return true;
}

HICON CMainDlg::OnQueryDragIcon() { return windowIcon; }

void CMainDlg::OnDestroy() {
  lifecycle->Stop();
  // Nothing writes any more; whatever a thread ended by force left behind stays unread.
  doorbell.Attach(nullptr);
}

LRESULT CMainDlg::OnTrayNotify(WPARAM, LPARAM mouseMessage) {
  switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDOWN:
      ::ShowWindow(hwnd, SW_SHOW);
      ::SetForegroundWindow(hwnd);
      break;
    case WM_RBUTTONDOWN: {
      RECT desktop;
      ::GetWindowRect(::GetDesktopWindow(), &desktop);
      ::SetForegroundWindow(hwnd);
      if (HMENU menu = ::LoadMenuW(instance, MAKEINTRESOURCEW(IDR_TRAY_MENU))) {
        ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                         desktop.right, desktop.bottom, 0, hwnd, nullptr);
        ::DestroyMenu(menu);
      }
      break;
    }
  }
  return 0;
}

void CMainDlg::OnClose() {
  // What the default processing of a dialog does with a close request: a cancel command,
  // which OnOkCancel ignores.
  ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, IDCANCEL)));
  switch (::MessageBoxW(hwnd, QuitPrompt, appTitle.c_str(), MB_YESNOCANCEL)) {
    case IDYES:
      EndDialog(0);
      break;
    case IDNO:
      ::ShowWindow(hwnd, SW_HIDE);
      break;
  }
}

void CMainDlg::OnResumeWait() {
  flags.waitPaused = 0;
  resumeButton.ShowWindow(SW_HIDE);
}

void CMainDlg::OnTrayExit() { ::ShowWindow(hwnd, SW_HIDE); }

void CMainDlg::OnSavePosition() {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  if (r.top <= -10000 || r.left <= -10000) return;  // minimized windows lie at -32000
  WriteWindowPosition(*settings, WindowPosition{r.left, r.top});
}

void CMainDlg::OnOpenIni() {
  ::ShellExecuteW(nullptr, L"open", Widen(iniPath).c_str(), nullptr, nullptr, SW_SHOW);
}

void CMainDlg::OnStatusTexts() {
  bool showResume = false;
  for (const StatusUpdate& update : status.TakeTexts(showResume)) {
    std::wstring text = Widen(update.text);
    switch (update.control) {
      case StatusControl::CarUnitLine: carUnitLine.SetWindowText(text); break;
      case StatusControl::HostLine: hostLine.SetWindowText(text); break;
      case StatusControl::LinkLine: linkLine.SetWindowText(text); break;
      case StatusControl::DetailText: detailText.SetWindowText(text); break;
    }
  }
  if (showResume) resumeButton.ShowWindow(SW_SHOW);
}

void CMainDlg::AddTrayIcon() {
  trayIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                             16, 16, LR_DEFAULTCOLOR));
  trayRecord = {};
  trayRecord.cbSize = sizeof(NOTIFYICONDATAW);
  trayRecord.hWnd = hwnd;
  trayRecord.uID = 1;
  trayRecord.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  trayRecord.uCallbackMessage = TrayCallbackMessage;
  trayRecord.hIcon = trayIcon;
  ::lstrcpyW(trayRecord.szTip, L"Tavrel");
  ::Shell_NotifyIconW(NIM_ADD, &trayRecord);
}

void CMainDlg::RemoveTrayIcon() { ::Shell_NotifyIconW(NIM_DELETE, &trayRecord); }

void CMainDlg::MoveWindow(const WindowPosition& position) {
  // Used as it stands, even outside every monitor.
  ::SetWindowPos(hwnd, HWND_TOP, position.left, position.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CMainDlg::InitInputInjection(std::uint32_t menuChordCode, std::uint32_t backChordCode) {
  linkParts->InitInputInjection(hwnd, menuChordCode, backChordCode);
}

void CMainDlg::InitNmeaOutput(const NmeaSettings& s) { linkParts->InitNmeaOutput(s); }

bool CMainDlg::StartPowerWatch(const PowerSettings& s) {
  return powerWatch->Start(s.autoPowerOff, s.autoPowerOffWait);
}

void CMainDlg::StopPowerWatch() { powerWatch->Stop(); }

std::unique_ptr<WorkerThread> CMainDlg::StartHostThread() { return linkParts->StartHostThread(); }

void CMainDlg::CloseNmeaPorts() { linkParts->CloseNmeaPorts(); }

int RunMainDialog(CTavrel_host_winApp& app) {
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* argv = ::CommandLineToArgvW(app.CommandLine().c_str(), &count)) {
    for (int i = 0; i < count; i++) args.push_back(Narrow(argv[i]));
    ::LocalFree(argv);
  }
  CMainDlg dialog(app.Instance(), app.IniPath(), FindLinkTcpPort(args).value_or(0));
  return static_cast<int>(dialog.DoModal());
}

}  // namespace tavrel
