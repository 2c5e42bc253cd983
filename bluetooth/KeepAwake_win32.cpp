#include "bluetooth/KeepAwake_win32.h"

namespace tavrel {
namespace {

class ExecutionStateKeepAwake final : public KeepAwake {
 public:
  explicit ExecutionStateKeepAwake(SetThreadExecutionStateFn set) : set_(set) {}
  // 0 is the only failure: otherwise the state that was held before.
  bool Hold() override { return set_(LinkExecutionState) != 0; }
  void Release() override { set_(IdleExecutionState); }

 private:
  SetThreadExecutionStateFn set_;
};

}  // namespace

std::unique_ptr<KeepAwake> CreateKeepAwake(SetThreadExecutionStateFn setThreadExecutionState) {
  return std::make_unique<ExecutionStateKeepAwake>(setThreadExecutionState);
}

std::unique_ptr<KeepAwake> CreateKeepAwake() { return CreateKeepAwake(::SetThreadExecutionState); }

}  // namespace tavrel
