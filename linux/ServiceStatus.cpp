#include "linux/ServiceStatus.h"

#include "base/Texts.h"

namespace tavrel {
namespace {

int LineIndex(StatusControl control) {
  switch (control) {
    case StatusControl::CarUnitLine: return 0;
    case StatusControl::HostLine: return 1;
    case StatusControl::LinkLine: return 2;
    default: return -1;
  }
}

}  // namespace

void ServiceStatusPanel::SetText(StatusControl control, std::string_view text) {
  int index = LineIndex(control);
  if (index < 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (lines_[index] == text) return;
  lines_[index] = text;
  notifier_.PrintLine(text);
  SendStatus({});
}

void ServiceStatusPanel::SetReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ready_) return;
  ready_ = true;
  SendStatus("READY=1\n");
}

void ServiceStatusPanel::SetNotice(std::string_view notice) { SetLine(3, notice); }

void ServiceStatusPanel::SetPortNotice(std::string_view notice) { SetLine(4, notice); }

void ServiceStatusPanel::SetLine(std::size_t index, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (lines_[index] == text) return;
  lines_[index] = text;
  if (!text.empty()) notifier_.PrintLine(text);
  SendStatus({});
}

void ServiceStatusPanel::SendStatus(std::string state) {
  state += "STATUS=";
  bool first = true;
  for (const std::string& line : lines_) {
    if (line.empty()) continue;
    if (!first) state += " | ";
    first = false;
    // One line for the service manager: a line break inside a text would end the field.
    for (char c : line) state += c == '\n' || c == '\r' ? ' ' : c;
  }
  notifier_.Notify(state);
}

void ServiceStatusPanel::ShowResumeButton() {
  notifier_.PrintLine(Text(TextId::DaemonWaitingAgain));
  flags_.waitPaused = 0;
}

void ServiceStatusPanel::Note(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  notifier_.PrintLine(line);
}

bool ServiceStatusPanel::Ready() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ready_;
}

}  // namespace tavrel
