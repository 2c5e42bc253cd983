#include "app/SettingsDlg_win32.h"

#include <cwchar>
#include <devguid.h>
#include <imm.h>
#include <optional>
#include <setupapi.h>
#include <vector>

#include <commctrl.h>

#include "app/DialogDpi_win32.h"
#include "app/DialogLayer_win32.h"
#include "base/AsciiText.h"
#include "base/Texts.h"
#include "base/WideText.h"
#include "input/KeyChordText.h"
#include "input/KeyInjector.h"
#include "power/PowerWatch_win32.h"
#include "res/resource.h"
#include "settings/AppConfig.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"

namespace tavrel {
namespace {

// A text of the table as the wide text the window's calls take.
std::wstring WideText(TextId id) { return Widen(Text(id)); }

// The language field's items: auto (and a value the program does not know, which counts as
// auto), ja, en.
constexpr const char* LanguageValues[] = {"auto", "ja", "en"};
int LanguageItem(const std::string& value) {
  LanguageChoice choice = ChooseLanguage(value, true);
  if (!choice.known || SameName(Trim(value), "auto")) return 0;
  return choice.language == Language::Japanese ? 1 : 2;
}

// What the settings file held when the window read it.
struct Loaded {
  std::string bytes;
  AppConfig config;
  std::string nsText, ewText;
};

Loaded LoadSettings(const std::string& iniPath) {
  Loaded loaded;
  loaded.bytes = ReadSettingsBytes(*CreateSettingsFileSteps(), iniPath);
  auto store = CreateSettingsStore(iniPath);
  loaded.config = ReadAppConfig(*store);
  loaded.nsText = store->ReadText("config", "ns_vector_adjust", "1.025");
  loaded.ewText = store->ReadText("config", "ew_vector_adjust", "1.025");
  return loaded;
}

// A chord box: shows its chord as text and records the chord pressed while it has the focus.
// Tab, Shift+Tab, Enter and Esc without Ctrl or Alt stay the dialog's, so the window is worked
// by keyboard as usual.
LRESULT CALLBACK ChordBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* code = reinterpret_cast<std::uint32_t*>(data);
  bool ctrl = ::GetKeyState(VK_CONTROL) < 0, alt = ::GetKeyState(VK_MENU) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
  switch (message) {
    case WM_GETDLGCODE: {
      auto* msg = reinterpret_cast<MSG*>(lParam);
      if (msg && (msg->message == WM_KEYDOWN) && !ctrl && !alt &&
          (msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        return 0;
      }
      return DLGC_WANTALLKEYS;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      auto vk = static_cast<std::uint16_t>(wParam);
      // A modifier alone is no chord yet; VK_PROCESSKEY is a key the IME took, never a chord.
      if (!IsChordKey(vk)) return 0;
      *code = (ctrl ? ChordCtrlBit : 0) | (alt ? ChordAltBit : 0) | (shift ? ChordShiftBit : 0) | vk;
      ::SetWindowTextW(box, Widen(KeyChordText(*code)).c_str());
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR: return 0;  // no menu, no beep
  }
  return ::DefSubclassProc(box, message, wParam, lParam);
}

// The first word of a port box's text: an item reads "COM3  USB Serial Port (COM3)".
std::wstring PortName(std::wstring text) {
  std::size_t begin = text.find_first_not_of(L" \t");
  if (begin == std::wstring::npos) return {};
  std::size_t end = text.find_first_of(L" \t", begin);
  return text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
}

bool IsPlainName(const std::wstring& name) {
  for (wchar_t c : name) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

class CSettingsDlg : public CModalDialog {
 public:
  CSettingsDlg(HWND owner, const std::string& iniPath, const SettingsWindowHooks& hooks)
      : CModalDialog(IDD_SETTINGS, owner), iniPath_(iniPath), hooks_(hooks) {}
  bool RestartChosen() const { return restart_; }

 protected:
  BOOL OnInitDialog() override {
    CModalDialog::OnInitDialog();
    dpi_.Start(hwnd_);
    ::SetWindowSubclass(Item(IDC_SET_MENU_BTN), ChordBoxProc, 1, reinterpret_cast<DWORD_PTR>(&menuCode_));
    ::SetWindowSubclass(Item(IDC_SET_BACK_BTN), ChordBoxProc, 1, reinterpret_cast<DWORD_PTR>(&backCode_));
    // With the Japanese IME on (as it mostly is here) letters and digits would reach the boxes
    // as VK_PROCESSKEY: no input context for them, so they get the keys themselves.
    ::ImmAssociateContextEx(Item(IDC_SET_MENU_BTN), nullptr, 0);
    ::ImmAssociateContextEx(Item(IDC_SET_BACK_BTN), nullptr, 0);
    ports_ = ListSerialPorts();
    ShowPowerCapabilities();
    Fill(LoadSettings(iniPath_));
    return TRUE;
  }

  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) override {
    int before = 0, after = 0;
    if (dpi_.OnMessage(message, wParam, lParam, before, after)) return true;
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_SET_RESTART) {
      restart_ = true;
      EndDialog(IDCANCEL);
      return true;
    }
    return false;
  }

  void OnOK() override;

 private:
  HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
  std::wstring Text(int id) const {
    HWND item = Item(id);
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return text;
  }
  void SetText(int id, const std::wstring& text) { ::SetDlgItemTextW(hwnd_, id, text.c_str()); }
  void SetInt(int id, int value) { SetText(id, std::to_wstring(value)); }
  bool Checked(int id) const { return ::IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }

  void Fill(Loaded loaded);
  void FillPorts(int id, const std::string& current, std::wstring& missing);
  void ShowPowerCapabilities();
  // Refuses the field with a message: the focus goes to it, its text selected.
  void Refuse(int id, const wchar_t* message) {
    ::MessageBoxW(hwnd_, message, WideText(TextId::SettingsTitle).c_str(), MB_OK | MB_ICONWARNING);
    ::SetFocus(Item(id));
    ::SendMessageW(Item(id), EM_SETSEL, 0, -1);
  }
  std::optional<int> IntField(int id, int low, int high) {
    std::wstring text = Text(id);
    wchar_t* end = nullptr;
    long value = std::wcstol(text.c_str(), &end, 10);
    while (end && (*end == L' ' || *end == L'\t')) ++end;
    if (text.empty() || !end || *end != 0 || value < low || value > high) {
      wchar_t message[160];
      std::swprintf(message, 160, WideText(TextId::IntRangeMessage).c_str(), low, high);
      Refuse(id, message);
      return std::nullopt;
    }
    return static_cast<int>(value);
  }
  std::optional<std::string> FactorField(int id) {
    std::string text = Narrow(Text(id));
    std::size_t begin = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
    text = begin == std::string::npos ? std::string() : text.substr(begin, last - begin + 1);
    bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                 text.find('.') == text.rfind('.');
    double value = plain ? TextToDouble(text) : 0.0;
    if (!plain || !(value > 0.0 && value <= 10.0)) {
      Refuse(id, WideText(TextId::FactorRangeMessage).c_str());
      return std::nullopt;
    }
    return text;
  }
  std::optional<std::string> PortField(int id) {
    std::wstring name = PortName(Text(id));
    if (!IsPlainName(name)) {
      ::MessageBoxW(hwnd_, WideText(TextId::PortNameMessage).c_str(), WideText(TextId::SettingsTitle).c_str(),
                    MB_OK | MB_ICONWARNING);
      ::SetFocus(Item(id));
      return std::nullopt;
    }
    return Narrow(name);
  }

  std::string iniPath_;
  SettingsWindowHooks hooks_;
  std::vector<SerialPortEntry> ports_;
  Loaded loaded_;
  std::uint32_t menuCode_ = 0;
  std::uint32_t backCode_ = 0;
  bool restart_ = false;
  DialogDpi dpi_;  // its font, for a new DPI, lives past the window
};

void CSettingsDlg::FillPorts(int id, const std::string& current, std::wstring& missing) {
  HWND box = Item(id);
  ::SendMessageW(box, CB_RESETCONTENT, 0, 0);
  std::wstring name = Widen(current);
  bool present = name.empty();
  for (const SerialPortEntry& port : ports_) {
    std::wstring item = port.name;
    if (!port.friendlyName.empty()) item += L"  " + port.friendlyName;
    ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (_wcsicmp(port.name.c_str(), name.c_str()) == 0) present = true;
  }
  if (!present) {
    wchar_t item[300];
    std::swprintf(item, 300, WideText(TextId::PortMissingItem).c_str(), name.c_str());
    ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    std::swprintf(item, 300, WideText(TextId::PortMissingNote).c_str(), name.c_str());
    missing += missing.empty() ? item : std::wstring(L", ") + item;
  }
  ::SetWindowTextW(box, name.c_str());
}

void CSettingsDlg::Fill(Loaded loaded) {
  loaded_ = std::move(loaded);
  const AppConfig& c = loaded_.config;
  std::wstring missing;
  FillPorts(IDC_SET_COMM1, c.nmea.nmeaSendComm1, missing);
  FillPorts(IDC_SET_COMM2, c.nmea.nmeaSendComm2, missing);
  SetText(IDC_SET_COMM_MISSING, missing);
  SetInt(IDC_SET_POSITION_INTERVAL, c.nmea.positionRenewInterval);
  SetInt(IDC_SET_DEGREE_INTERVAL, c.nmea.degreeRenewInterval);
  SetText(IDC_SET_NS_ADJUST, Widen(loaded_.nsText));
  SetText(IDC_SET_EW_ADJUST, Widen(loaded_.ewText));
  SetInt(IDC_SET_TCP_PORT, c.nmea.nmeaTcpPort);
  SetInt(IDC_SET_UDP_PORT, c.nmea.nmeaUdpPort);
  SetInt(IDC_SET_LEFT, c.window.left);
  SetInt(IDC_SET_TOP, c.window.top);
  int mode = c.power.autoPowerOff;
  ::CheckRadioButton(hwnd_, IDC_SET_POWER_NONE, IDC_SET_POWER_SLEEP,
                     mode >= 0 && mode <= 3 ? IDC_SET_POWER_NONE + mode : 0);
  // A mode this PC lacks stays selectable while the file names it, so that the window shows
  // the file as it is.
  if (mode == 2) ::EnableWindow(Item(IDC_SET_POWER_HIBERNATE), TRUE);
  if (mode == 3) ::EnableWindow(Item(IDC_SET_POWER_SLEEP), TRUE);
  SetInt(IDC_SET_POWER_WAIT, c.power.autoPowerOffWait);
  menuCode_ = ParseKeyChordCode(c.keys.menuBtn);
  backCode_ = ParseKeyChordCode(c.keys.backBtn);
  SetText(IDC_SET_MENU_BTN, Widen(KeyChordText(menuCode_)));
  SetText(IDC_SET_BACK_BTN, Widen(KeyChordText(backCode_)));
  ::CheckDlgButton(hwnd_, IDC_SET_BT_AUTH, c.btAuthenticate > 0 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(hwnd_, IDC_SET_DIAG_LOG, c.diagLog > 0 ? BST_CHECKED : BST_UNCHECKED);
  HWND language = Item(IDC_SET_LANGUAGE);
  ::SendMessageW(language, CB_RESETCONTENT, 0, 0);
  for (TextId item : {TextId::LanguageAuto, TextId::LanguageJapanese, TextId::LanguageEnglish})
    ::SendMessageW(language, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(item).c_str()));
  ::SendMessageW(language, CB_SETCURSEL, LanguageItem(c.language), 0);
}

void CSettingsDlg::ShowPowerCapabilities() {
  PowerCalls calls = SystemPowerCalls();
  SYSTEM_POWER_CAPABILITIES caps = {};
  if (!calls.getPwrCapabilities(&caps)) return;  // unknown: every choice stays
  std::string why;
  if (!CapabilitiesHaveAction(caps, 2, why)) {
    ::EnableWindow(Item(IDC_SET_POWER_HIBERNATE), FALSE);
    SetText(IDC_SET_HIBERNATE_WHY, WideText(TextId::NoHibernation).c_str());
  }
  if (!CapabilitiesHaveAction(caps, 3, why)) {
    ::EnableWindow(Item(IDC_SET_POWER_SLEEP), FALSE);
    SetText(IDC_SET_SLEEP_WHY, WideText(TextId::NoSleep).c_str());
  }
}

void CSettingsDlg::OnOK() {
  const AppConfig& c = loaded_.config;
  auto comm1 = PortField(IDC_SET_COMM1);
  if (!comm1) return;
  auto comm2 = PortField(IDC_SET_COMM2);
  if (!comm2) return;
  auto position = IntField(IDC_SET_POSITION_INTERVAL, 1, 5);
  if (!position) return;
  auto degree = IntField(IDC_SET_DEGREE_INTERVAL, 1, 5);
  if (!degree) return;
  auto ns = FactorField(IDC_SET_NS_ADJUST);
  if (!ns) return;
  auto ew = FactorField(IDC_SET_EW_ADJUST);
  if (!ew) return;
  auto tcpPort = IntField(IDC_SET_TCP_PORT, 0, 65535);
  if (!tcpPort) return;
  auto udpPort = IntField(IDC_SET_UDP_PORT, 0, 65535);
  if (!udpPort) return;
  auto left = IntField(IDC_SET_LEFT, -9999, 32767);
  if (!left) return;
  auto top = IntField(IDC_SET_TOP, -9999, 32767);
  if (!top) return;
  auto wait = IntField(IDC_SET_POWER_WAIT, 1, 3600);
  if (!wait) return;

  // Only what differs from what the window read: every other line stays as it is.
  std::vector<SettingChange> changes;
  auto text = [&](const char* key, const std::string& was, const std::string& now) {
    if (now != was) changes.push_back({"config", key, now});
  };
  auto number = [&](const char* section, const char* key, int was, int now) {
    if (now != was) changes.push_back({section, key, std::to_string(now)});
  };
  text("nmea_send_comm1", c.nmea.nmeaSendComm1, *comm1);
  text("nmea_send_comm2", c.nmea.nmeaSendComm2, *comm2);
  number("config", "position_renew_interval", c.nmea.positionRenewInterval, *position);
  number("config", "degree_renew_interval", c.nmea.degreeRenewInterval, *degree);
  text("ns_vector_adjust", loaded_.nsText, *ns);
  text("ew_vector_adjust", loaded_.ewText, *ew);
  number("config", "nmea_tcp_port", c.nmea.nmeaTcpPort, *tcpPort);
  number("config", "nmea_udp_port", c.nmea.nmeaUdpPort, *udpPort);
  for (int mode = 0; mode <= 3; ++mode) {
    if (Checked(IDC_SET_POWER_NONE + mode)) number("config", "auto_power_off", c.power.autoPowerOff, mode);
  }
  number("config", "auto_power_off_wait", c.power.autoPowerOffWait, *wait);
  if (menuCode_ != ParseKeyChordCode(c.keys.menuBtn))
    changes.push_back({"config", "menu_btn", KeyChordCodeText(menuCode_)});
  if (backCode_ != ParseKeyChordCode(c.keys.backBtn))
    changes.push_back({"config", "back_btn", KeyChordCodeText(backCode_)});
  number("config", "bt_authenticate", c.btAuthenticate > 0, Checked(IDC_SET_BT_AUTH));
  number("config", "diag_log", c.diagLog > 0, Checked(IDC_SET_DIAG_LOG));
  const int languageItem = static_cast<int>(::SendMessageW(Item(IDC_SET_LANGUAGE), CB_GETCURSEL, 0, 0));
  if (languageItem >= 0 && languageItem <= 2 && languageItem != LanguageItem(c.language))
    changes.push_back({"config", "language", LanguageValues[languageItem]});
  number("window", "left", c.window.left, *left);
  number("window", "top", c.window.top, *top);
  if (changes.empty()) {
    EndDialog(IDOK);
    return;
  }

  switch (SaveSettings(*CreateSettingsFileSteps(), iniPath_, changes, &loaded_.bytes)) {
    case SaveResult::ChangedOnDisk:
      if (::MessageBoxW(hwnd_, WideText(TextId::ChangedOnDiskMessage).c_str(), WideText(TextId::SettingsTitle).c_str(),
                        MB_YESNO | MB_ICONWARNING) == IDYES) {
        Fill(LoadSettings(iniPath_));
      }
      return;
    case SaveResult::Failed:
      ::MessageBoxW(hwnd_, WideText(TextId::SaveFailedMessage).c_str(), WideText(TextId::SettingsTitle).c_str(),
                    MB_OK | MB_ICONERROR);
      return;
    case SaveResult::Saved:
    case SaveResult::Unchanged: break;
  }
  std::string restartKeys = hooks_.applied ? hooks_.applied() : std::string();
  if (restartKeys.empty()) {
    EndDialog(IDOK);
    return;
  }
  // Saved; some keys wait for a restart. The window stays, saying which, with the button.
  Fill(LoadSettings(iniPath_));
  wchar_t notice[400];
  std::swprintf(notice, 400, WideText(TextId::RestartNotice).c_str(), Widen(restartKeys).c_str());
  SetText(IDC_SET_NOTICE, notice);
  ::ShowWindow(Item(IDC_SET_RESTART), SW_SHOW);
  SetText(IDCANCEL, WideText(TextId::CloseButton).c_str());
  // The dialog's default button and the focus with its default-button state (SetFocus alone
  // leaves OK the default): Enter restarts.
  ::SendMessageW(hwnd_, DM_SETDEFID, IDC_SET_RESTART, 0);
  ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_SET_RESTART)), TRUE);
}

std::wstring RegistryText(HKEY key, const wchar_t* name) {
  wchar_t value[256] = {};
  DWORD size = sizeof value - sizeof(wchar_t), type = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  return value;
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts() {
  std::vector<SerialPortEntry> ports;
  auto add = [&](const std::wstring& name, const std::wstring& friendlyName) {
    if (name.empty()) return;
    for (SerialPortEntry& port : ports) {
      if (_wcsicmp(port.name.c_str(), name.c_str()) == 0) {
        if (port.friendlyName.empty()) port.friendlyName = friendlyName;
        return;
      }
    }
    ports.push_back({name, friendlyName});
  };
  // The ports class: real ports, USB adapters and com0com's pairs, with their friendly names.
  HDEVINFO devices = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices != INVALID_HANDLE_VALUE) {
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
      HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
      if (key == INVALID_HANDLE_VALUE) continue;
      std::wstring name = RegistryText(key, L"PortName");
      ::RegCloseKey(key);
      wchar_t friendly[256] = {};
      ::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                          reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                          nullptr);
      add(name, friendly);
    }
    ::SetupDiDestroyDeviceInfoList(devices);
  }
  // The serial devices the system maps (also those of drivers outside the ports class).
  HKEY map = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      wchar_t valueName[256];
      DWORD nameLength = 256;
      if (::RegEnumValueW(map, i, valueName, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      add(RegistryText(map, valueName), L"");
    }
    ::RegCloseKey(map);
  }
  // The COM names the system maps (also a port bound by other means, as Wine's dosdevices).
  for (int n = 1; n <= 256; ++n) {
    std::wstring name = L"COM" + std::to_wstring(n);
    wchar_t target[512];
    if (::QueryDosDeviceW(name.c_str(), target, 512) > 0) add(name, L"");
  }
  return ports;
}

void RunSettingsDialog(HWND owner, const std::string& iniPath, const SettingsWindowHooks& hooks) {
  CSettingsDlg dialog(owner, iniPath, hooks);
  dialog.DoModal();
  if (dialog.RestartChosen() && hooks.restart) hooks.restart();
}

}  // namespace tavrel
