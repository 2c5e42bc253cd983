#pragma once
// The small part of a dialog framework that the program needs: modal dialogs from resource
// templates, a message switch that calls the dialog's On... handlers, and controls bound by
// id. Windows builds only.
#include <string>
#include <string_view>

#include <windows.h>

namespace tavrel {

// A control of a dialog, reached through its window once bound.
class CControl {
 public:
  HWND GetSafeHwnd() const { return hwnd_; }
  void SetWindowText(std::wstring_view text);
  std::wstring GetWindowText() const;
  void ShowWindow(int command);
  bool IsWindowVisible() const;

 private:
  friend class CDataExchange;
  HWND hwnd_ = nullptr;
  int id_ = 0;
};

// Binds members to the controls of a dialog by id.
class CDataExchange {
 public:
  explicit CDataExchange(HWND dialog) : dialog_(dialog) {}
  // Binds `control` to the child with this id. A missing control leaves it unbound, so every
  // call on it does nothing.
  void Control(int id, CControl& control);

 private:
  HWND dialog_;
};

// A menu of the program's module in the language in use (base/Texts.h).
HMENU LoadLanguageMenu(int menuId);

// A modal dialog built from a dialog template of the program's module, in the language in use.
class CModalDialog {
 public:
  explicit CModalDialog(int templateId, HWND parent = nullptr);
  virtual ~CModalDialog() = default;
  CModalDialog(const CModalDialog&) = delete;
  CModalDialog& operator=(const CModalDialog&) = delete;

  // Runs the dialog until EndDialog; returns its result, or -1 when it could not be created.
  INT_PTR DoModal();
  void EndDialog(INT_PTR result);
  HWND GetSafeHwnd() const { return hwnd_; }

 protected:
  // Called once with the window created and before it is shown. The default binds the
  // controls; return TRUE to let Windows set the focus.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange&) {}
  // The message map. Handle `message` and return true with `result` set, or return false
  // for the default processing.
  virtual bool OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
  // The default processing of the OK and Cancel commands (Enter, Esc, the close box): end
  // the dialog with that result.
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  HWND hwnd_ = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);

  int templateId_;
  HWND parent_;
};

}  // namespace tavrel
