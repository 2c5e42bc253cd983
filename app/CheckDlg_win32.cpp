#include "app/CheckDlg_win32.h"

#include <cstring>
#include <memory>
#include <mutex>

#include <commctrl.h>

#include "app/DialogDpi_win32.h"
#include "app/DialogLayer_win32.h"
#include "app/ShellOpen_win32.h"
#include "base/Texts.h"
#include "base/WideText.h"
#include "base/WorkerThread.h"
#include "res/resource.h"

namespace tavrel {
namespace {

// Posted by a run's thread when its lines are there.
constexpr UINT CheckDoneMessage = WM_APP + 1;

// One run of the check, shared by its thread and the window. The window lets go of it when it
// is destroyed: the thread then finds no window and its lines go nowhere.
struct CheckRun {
  std::mutex mutex;
  HWND window = nullptr;
  std::vector<CheckLine> lines;
};

const wchar_t* MarkText(CheckMark mark) {
  return mark == CheckMark::Ok ? L"OK" : mark == CheckMark::Ng ? L"NG" : L"--";
}

// The report as the clipboard takes text: CR LF line ends.
std::wstring ClipboardText(const std::vector<CheckLine>& lines) {
  std::wstring text;
  for (wchar_t c : Widen(FormatCheckReport(lines))) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

bool PutOnClipboard(HWND owner, const std::wstring& text) {
  if (!::OpenClipboard(owner)) return false;
  bool done = false;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* target = ::GlobalLock(memory)) {
      std::memcpy(target, text.c_str(), bytes);
      ::GlobalUnlock(memory);
      done = ::EmptyClipboard() && ::SetClipboardData(CF_UNICODETEXT, memory);
    }
    if (!done) ::GlobalFree(memory);  // the clipboard owns it only once taken
  }
  ::CloseClipboard();
  return done;
}

class CCheckDlg : public CModalDialog {
 public:
  CCheckDlg(HWND owner, const std::string& folder, std::function<std::vector<CheckLine>()> runCheck,
            const CheckWindowHooks& hooks)
      : CModalDialog(IDD_CHECK, owner), folder_(folder), runCheck_(std::move(runCheck)), hooks_(hooks) {}
  // After DoModal: the list that used the font is gone.
  ~CCheckDlg() override {
    if (boldFont_) ::DeleteObject(boldFont_);
  }

 protected:
  BOOL OnInitDialog() override {
    CModalDialog::OnInitDialog();
    dpi_.Start(hwnd_);
    HWND list = Item(IDC_CHECK_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
    // Widths in dialog units, so that they follow the font and the DPI as the controls do.
    RECT widths = {30, 0, 80, 0};
    ::MapDialogRect(hwnd_, &widths);
    const TextId headers[] = {TextId::CheckColumnMark, TextId::CheckColumnItem, TextId::CheckColumnText};
    const int pixels[] = {widths.left, widths.right, 0};
    for (int column = 0; column < 3; column++) {
      std::wstring header = Widen(Text(headers[column]));
      LVCOLUMNW c = {};
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      c.pszText = header.data();
      c.cx = pixels[column];
      c.iSubItem = column;
      ListView_InsertColumn(list, column, &c);
    }
    MakeBoldFont();
    ::EnableWindow(Item(IDC_CHECK_TOUCH), hooks_.touchCheck ? TRUE : FALSE);
    ::EnableWindow(Item(IDC_CHECK_LOG_FOLDER), folder_.empty() ? FALSE : TRUE);
    StartRun();
    return TRUE;
  }

  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    int before = 0, after = 0;
    if (dpi_.OnMessage(message, wParam, lParam, before, after)) {
      // The columns are sized in pixels, and the NG lines' font follows the list's.
      HWND list = Item(IDC_CHECK_LIST);
      for (int column = 0; column < 3 && before != after; column++)
        ListView_SetColumnWidth(list, column, ::MulDiv(ListView_GetColumnWidth(list, column), after, before));
      MakeBoldFont();
      return true;
    }
    switch (message) {
      case CheckDoneMessage: OnCheckDone(); return true;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_CHECK_LIST) return false;
        if (header->code == NM_CUSTOMDRAW) {
          result = OnListDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
          return true;
        }
        if (header->code == LVN_ITEMCHANGED) ShowSelectedLine();
        return false;
      }
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case IDC_CHECK_RUN: StartRun(); return true;
          case IDC_CHECK_COPY: OnCopy(); return true;
          case IDC_CHECK_LOG_FOLDER: OpenWithShell(folder_); return true;
          case IDC_CHECK_TOUCH:
            if (hooks_.touchCheck) hooks_.touchCheck(hwnd_);
            return true;
        }
        return false;
      case WM_DESTROY: {
        // Whatever a run still brings goes nowhere from here on.
        std::lock_guard<std::mutex> lock(run_->mutex);
        run_->window = nullptr;
        return false;
      }
    }
    return false;
  }

 private:
  HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
  // The list's font in bold, for the NG lines.
  void MakeBoldFont() {
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(Item(IDC_CHECK_LIST), WM_GETFONT, 0, 0));
    LOGFONTW bold = {};
    if (!font || !::GetObjectW(font, sizeof bold, &bold)) return;
    bold.lfWeight = FW_BOLD;
    if (HFONT made = ::CreateFontIndirectW(&bold)) {
      if (boldFont_) ::DeleteObject(boldFont_);
      boldFont_ = made;
    }
  }
  void SetStatus(const std::string& text) { ::SetDlgItemTextW(hwnd_, IDC_CHECK_STATUS, Widen(text).c_str()); }

  void StartRun();
  void OnCheckDone();
  void Fill();
  void ShowSelectedLine();
  void OnCopy();
  LRESULT OnListDraw(NMLVCUSTOMDRAW& draw);

  std::string folder_;
  std::function<std::vector<CheckLine>()> runCheck_;
  CheckWindowHooks hooks_;
  std::shared_ptr<CheckRun> run_ = std::make_shared<CheckRun>();
  std::unique_ptr<WorkerThread> thread_;  // never waited for: it may outlive the window
  std::vector<CheckLine> lines_;          // as the list shows them
  HFONT boldFont_ = nullptr;              // for the NG lines
  DialogDpi dpi_;                         // its font, for a new DPI, lives past the window
};

// A run on a thread of its own: the list empties, "checking..." shows, and the run button waits
// for the lines (Enter closes meanwhile).
void CCheckDlg::StartRun() {
  lines_.clear();
  ListView_DeleteAllItems(Item(IDC_CHECK_LIST));
  ::SetDlgItemTextW(hwnd_, IDC_CHECK_DETAIL, L"");
  SetStatus(std::string(Text(TextId::CheckRunning)));
  // The focus leaves the buttons that wait, for the list, where Enter presses the default button.
  if (::GetFocus() == Item(IDC_CHECK_RUN) || ::GetFocus() == Item(IDC_CHECK_COPY))
    ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_CHECK_LIST)), TRUE);
  ::EnableWindow(Item(IDC_CHECK_RUN), FALSE);
  ::EnableWindow(Item(IDC_CHECK_COPY), FALSE);
  ::SendMessageW(hwnd_, DM_SETDEFID, IDCANCEL, 0);

  auto run = std::make_shared<CheckRun>();
  run->window = hwnd_;
  {
    // The run before (there is none while the button is disabled) goes nowhere either.
    std::lock_guard<std::mutex> lock(run_->mutex);
    run_->window = nullptr;
  }
  run_ = run;
  thread_ = WorkerThread::Start([run, check = runCheck_] {
    std::vector<CheckLine> lines = check ? check() : std::vector<CheckLine>{};
    std::lock_guard<std::mutex> lock(run->mutex);
    if (run->window) {
      run->lines = std::move(lines);
      ::PostMessageW(run->window, CheckDoneMessage, 0, 0);
    }
    return 0u;
  });
}

void CCheckDlg::OnCheckDone() {
  {
    std::lock_guard<std::mutex> lock(run_->mutex);
    lines_ = std::move(run_->lines);
  }
  Fill();
  int ng = 0;
  for (const CheckLine& line : lines_) ng += line.mark == CheckMark::Ng;
  SetStatus(FormatText(TextId::CheckSummary, ng, static_cast<int>(lines_.size())));
  ::EnableWindow(Item(IDC_CHECK_RUN), TRUE);
  ::EnableWindow(Item(IDC_CHECK_COPY), TRUE);
  ::SendMessageW(hwnd_, DM_SETDEFID, IDC_CHECK_RUN, 0);
}

// One row per line; the first NG line (else the first) selected, its whole text below.
void CCheckDlg::Fill() {
  HWND list = Item(IDC_CHECK_LIST);
  ListView_DeleteAllItems(list);
  int selected = -1;
  for (int row = 0; row < static_cast<int>(lines_.size()); row++) {
    const CheckLine& line = lines_[static_cast<std::size_t>(row)];
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(MarkText(line.mark));
    ListView_InsertItem(list, &item);
    std::wstring id = Widen(line.id), text = Widen(line.text);
    ListView_SetItemText(list, row, 1, id.data());
    ListView_SetItemText(list, row, 2, text.data());
    if (selected < 0 && line.mark == CheckMark::Ng) selected = row;
  }
  // The text column as wide as its longest text, or as the room left, whichever is more.
  RECT client;
  ::GetClientRect(list, &client);
  const int room = client.right - ListView_GetColumnWidth(list, 0) - ListView_GetColumnWidth(list, 1);
  ListView_SetColumnWidth(list, 2, LVSCW_AUTOSIZE);
  if (ListView_GetColumnWidth(list, 2) < room) ListView_SetColumnWidth(list, 2, room);
  if (lines_.empty()) return;
  if (selected < 0) selected = 0;
  ListView_SetItemState(list, selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list, selected, FALSE);
  ShowSelectedLine();
}

void CCheckDlg::ShowSelectedLine() {
  const int row = ListView_GetNextItem(Item(IDC_CHECK_LIST), -1, LVNI_SELECTED);
  std::wstring text;
  if (row >= 0 && row < static_cast<int>(lines_.size())) {
    const CheckLine& line = lines_[static_cast<std::size_t>(row)];
    text = std::wstring(MarkText(line.mark)) + L" " + Widen(line.id) + L": " + Widen(line.text);
  }
  ::SetDlgItemTextW(hwnd_, IDC_CHECK_DETAIL, text.c_str());
}

void CCheckDlg::OnCopy() {
  SetStatus(
      std::string(Text(PutOnClipboard(hwnd_, ClipboardText(lines_)) ? TextId::CheckCopied : TextId::CheckCopyFailed)));
}

// NG lines stand out: bold, in red.
LRESULT CCheckDlg::OnListDraw(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const std::size_t row = draw.nmcd.dwItemSpec;
      if (row >= lines_.size() || lines_[row].mark != CheckMark::Ng) return CDRF_DODEFAULT;
      draw.clrText = RGB(192, 0, 0);
      if (!boldFont_) return CDRF_NEWFONT;
      ::SelectObject(draw.nmcd.hdc, boldFont_);
      return CDRF_NEWFONT;
    }
  }
  return CDRF_DODEFAULT;
}

}  // namespace

void RunCheckDialog(HWND owner, const std::string& folder, std::function<std::vector<CheckLine>()> runCheck,
                    const CheckWindowHooks& hooks) {
  CCheckDlg dialog(owner, folder, std::move(runCheck), hooks);
  dialog.DoModal();
}

}  // namespace tavrel
