// Stands in for the main dialog until it exists: an empty "Tavrel" window that ends the
// program when it is closed (WM_CLOSE), and ignores Enter and Esc as the main dialog does.
#include <windows.h>

#include <vector>

#include "app/MainDialogRun.h"
#include "app/TavrelApp.h"

namespace tavrel {
namespace {

INT_PTR CALLBACK PlaceholderProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND:
      return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
  }
  return FALSE;
}

}  // namespace

int RunMainDialog(CTavrel_host_winApp& app) {
  // DLGTEMPLATE, then no menu, the default class and the caption; no controls.
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD));
  auto* dlg = reinterpret_cast<DLGTEMPLATE*>(words.data());
  dlg->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_3DLOOK;
  dlg->dwExtendedStyle = WS_EX_APPWINDOW;
  dlg->cdit = 0;
  dlg->cx = 239;
  dlg->cy = 193;
  words.push_back(0);
  words.push_back(0);
  for (const wchar_t* c = L"Tavrel"; *c; ++c) words.push_back(static_cast<WORD>(*c));
  words.push_back(0);
  return static_cast<int>(DialogBoxIndirectParamW(app.Instance(), reinterpret_cast<DLGTEMPLATE*>(words.data()),
                                                  nullptr, PlaceholderProc, 0));
}

}  // namespace tavrel
