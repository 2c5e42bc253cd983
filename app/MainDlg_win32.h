#pragma once
// The main dialog (dialog 102) and the About box (dialog 100). Windows only.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/DialogLayer_win32.h"
#include "app/MainDialogLifecycle.h"
#include "app/SettingsStore.h"
#include "app/StatusMailbox.h"
#include "link/SharedFlags.h"
#include "link/Ticks.h"

namespace tavrel {

class LinkParts;
class PowerWatch;
class MonitorList;
class PowerActions;

// The notification-area icon's callback message.
inline constexpr UINT TrayCallbackMessage = 0x2020;
// Posted to the dialog when status texts are waiting in the mailbox.
inline constexpr UINT StatusTextsMessage = WM_APP + 1;

class CAboutDlg : public CModalDialog {
 public:
  explicit CAboutDlg(HWND owner);
};

// Rings the dialog through its message queue: never waits for the user-interface thread.
class DialogDoorbell : public WindowDoorbell {
 public:
  void Attach(HWND window) { dialog = window; }
  void Ring() override;
  bool IsWindowVisible() override;

 private:
  std::atomic<HWND> dialog{nullptr};
};

class CMainDlg : public CModalDialog, private DialogParts {
 public:
  // iniPath: the settings file (UTF-8; empty when there is none); linkTcpPort 0 for Bluetooth.
  CMainDlg(HINSTANCE instance, const std::string& iniPath, std::uint16_t linkTcpPort);
  ~CMainDlg() override;

 protected:
  void DoDataExchange(CDataExchange& exchange) override;
  BOOL OnInitDialog() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  // The message map's handlers.
  bool OnSysCommand(UINT command);
  bool OnPaint();
  HICON OnQueryDragIcon();
  void OnDestroy();
  bool OnPowerBroadcast() { return false; }  // default processing only
  LRESULT OnTrayNotify(WPARAM iconId, LPARAM mouseMessage);
  void OnClose();
  void OnResumeWait();
  void OnOkCancel() {}  // Enter and Esc do not close the dialog
  void OnTrayExit();
  bool OnTimer() { return false; }  // the program sets no timer
  void OnSavePosition();
  void OnOpenIni();
  void OnStatusTexts();

  // DialogParts: the steps of the start and the stop.
  void AddTrayIcon() override;
  void MoveWindow(const WindowPosition& position) override;
  void InitInputInjection(std::uint32_t menuChordCode, std::uint32_t backChordCode) override;
  void InitNmeaOutput(const NmeaSettings& settings) override;
  bool StartPowerWatch(const PowerSettings& settings) override;
  void StopPowerWatch() override;
  std::unique_ptr<WorkerThread> StartHostThread() override;
  void RemoveTrayIcon() override;
  void CloseNmeaPorts() override;

  HINSTANCE instance;
  std::string iniPath;
  std::wstring appTitle;

  CStatic carUnitLine;
  CStatic hostLine;
  CStatic linkLine;
  CButton resumeButton;
  CStatic detailText;
  HICON windowIcon = nullptr;
  HICON trayIcon = nullptr;
  NOTIFYICONDATAW trayRecord = {};

  SharedFlags flags;
  Ticks ticks;
  DialogDoorbell doorbell;
  StatusMailbox status{doorbell};
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<LinkParts> linkParts;
  std::unique_ptr<MonitorList> monitors;
  std::unique_ptr<PowerActions> powerActions;
  std::unique_ptr<PowerWatch> powerWatch;
  std::unique_ptr<MainDialogLifecycle> lifecycle;
};

}  // namespace tavrel
