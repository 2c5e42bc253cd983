#include "input/InjectionLog.h"

namespace tavrel {
namespace {

class LoggedKeyOutput final : public KeyOutput {
 public:
  LoggedKeyOutput(std::unique_ptr<KeyOutput> output, SupportLog* log)
      : output_(std::move(output)), results_("key injection", log) {}
  std::uintptr_t MessageExtraInfo() override { return output_->MessageExtraInfo(); }
  bool SendKeys(const KeyEvent* events, int count) override {
    bool done = output_->SendKeys(events, count);
    results_.Result(done, done ? 0 : output_->LastError());
    return done;
  }
  std::uint32_t LastError() override { return output_->LastError(); }

 private:
  std::unique_ptr<KeyOutput> output_;
  InjectionLog results_;
};

class LoggedTouchOutput final : public TouchOutput {
 public:
  LoggedTouchOutput(std::unique_ptr<TouchOutput> output, SupportLog* log)
      : output_(std::move(output)), results_("touch injection", log) {}
  void Initialize() override { output_->Initialize(); }
  bool Inject(int count, const TouchContact (&contacts)[2]) override {
    bool done = output_->Inject(count, contacts);
    results_.Result(done, done ? 0 : output_->LastError());
    return done;
  }
  std::uint32_t LastError() override { return output_->LastError(); }

 private:
  std::unique_ptr<TouchOutput> output_;
  InjectionLog results_;
};

}  // namespace

void InjectionLog::Result(bool done, std::uint32_t error) {
  if (done == !failing_) return;
  failing_ = !done;
  if (done) {
    WriteLogLine(log_, "%s: working again", what_);
  } else {
    WriteLogLine(log_, "%s: failed, error %u (logged again only after a success)", what_, static_cast<unsigned>(error));
  }
}

std::unique_ptr<KeyOutput> LogKeyResults(std::unique_ptr<KeyOutput> output, SupportLog* log) {
  if (!log) return output;
  return std::make_unique<LoggedKeyOutput>(std::move(output), log);
}

std::unique_ptr<TouchOutput> LogTouchResults(std::unique_ptr<TouchOutput> output, SupportLog* log) {
  if (!log) return output;
  return std::make_unique<LoggedTouchOutput>(std::move(output), log);
}

}  // namespace tavrel
