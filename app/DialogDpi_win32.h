#pragma once
// A dialog's controls and font following a change of DPI where Windows does not scale the
// dialog itself. Windows only.
#include <windows.h>

namespace tavrel {

// Windows 10 1703 and later scale a per-monitor v2 dialog themselves; Windows 8.1 and 10
// before 1703 take the manifest's per-monitor v1, and there a dialog moved to a monitor of
// another scaling must follow WM_DPICHANGED itself.
class DialogDpi {
 public:
  // After the dialog and its controls: the font made for a new DPI.
  ~DialogDpi();

  // In OnInitDialog: laid out at the system DPI.
  void Start(HWND dialog);
  // WM_DPICHANGED where Windows does not scale the dialog: the suggested rectangle, every
  // control moved and sized in proportion, the font made anew. True when it was handled;
  // before and after give the DPIs, for what the dialog sizes in pixels itself.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, int& before, int& after);

 private:
  HWND dialog_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
};

}  // namespace tavrel
