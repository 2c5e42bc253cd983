#include "app/DialogLayer_win32.h"

#include "base/Texts_win32.h"

namespace tavrel {

void CControl::SetWindowText(std::wstring_view text) {
  if (hwnd_) ::SetWindowTextW(hwnd_, std::wstring(text).c_str());
}

std::wstring CControl::GetWindowText() const {
  if (!hwnd_) return std::wstring();
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return text;
}

void CControl::ShowWindow(int command) {
  if (hwnd_) ::ShowWindow(hwnd_, command);
}

bool CControl::IsWindowVisible() const { return hwnd_ && ::IsWindowVisible(hwnd_); }

void CDataExchange::Control(int id, CControl& control) {
  control.hwnd_ = ::GetDlgItem(dialog_, id);
  control.id_ = id;
}

CModalDialog::CModalDialog(int templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

HMENU LoadLanguageMenu(int menuId) {
  if (const void* menu = FindLanguageResource(RT_MENU, menuId)) return ::LoadMenuIndirectW(menu);
  return ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId));
}

INT_PTR CModalDialog::DoModal() {
  // The template of the language in use; the system's choice only if there is none.
  if (const void* dialog = FindLanguageResource(RT_DIALOG, templateId_)) {
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), static_cast<LPCDLGTEMPLATEW>(dialog), parent_,
                                     DialogProc, reinterpret_cast<LPARAM>(this));
  }
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent_, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void CModalDialog::EndDialog(INT_PTR result) {
  if (hwnd_) ::EndDialog(hwnd_, result);
}

BOOL CModalDialog::OnInitDialog() {
  CDataExchange exchange(hwnd_);
  DoDataExchange(exchange);
  return TRUE;
}

namespace {
// Messages whose result a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORMSGBOX:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM: return true;
    default: return false;
  }
}
}  // namespace

INT_PTR CALLBACK CModalDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CModalDialog* dialog;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<CModalDialog*>(lParam);
    dialog->hwnd_ = window;
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    return dialog->OnInitDialog();
  }
  dialog = reinterpret_cast<CModalDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
  if (!dialog) return FALSE;  // messages before WM_INITDIALOG: default processing

  LRESULT result = 0;
  bool handled = dialog->OnMessage(message, wParam, lParam, result);
  if (!handled && message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    if (LOWORD(wParam) == IDOK) {
      dialog->OnOK();
    } else {
      dialog->OnCancel();
    }
    handled = true;
  }
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, DWLP_USER, 0);
    dialog->hwnd_ = nullptr;
  }
  if (!handled) return FALSE;
  if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
  ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace tavrel
