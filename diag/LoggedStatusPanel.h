#pragma once
#include "base/StatusPanel.h"
#include "diag/SupportLog.h"

namespace tavrel {

// The status panel with every change of a status line and every showing of the resume button
// written to the support log; the detail text is not logged. As cheap as the panel it wraps:
// the lines are made on the stack, and only a text that differs from its line's last reaches
// the file.
class LoggedStatusPanel final : public StatusPanel {
 public:
  LoggedStatusPanel(StatusPanel& panel, SupportLog& log) : panel_(panel), log_(log) {}

  void SetText(StatusControl control, std::string_view text) override;
  void ShowResumeButton() override;
  bool IsWindowVisible() override { return panel_.IsWindowVisible(); }

 private:
  StatusPanel& panel_;
  SupportLog& log_;
};

}  // namespace tavrel
