#include "input/KeyInjector_win32.h"

namespace tavrel {

namespace {

class Win32KeyOutput final : public KeyOutput {
 public:
  explicit Win32KeyOutput(SendInputFn sendInput) : sendInput_(sendInput) {}

  std::uintptr_t MessageExtraInfo() override { return static_cast<std::uintptr_t>(GetMessageExtraInfo()); }

  // One zeroed record per event, all in one SendInput call.
  bool SendKeys(const KeyEvent* events, int count) override {
    INPUT inputs[MaxKeyEvents];
    ZeroMemory(inputs, sizeof inputs);
    if (count > MaxKeyEvents) count = MaxKeyEvents;
    for (int i = 0; i < count; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wVk = events[i].virtualKey;
      inputs[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(events[i].virtualKey, MAPVK_VK_TO_VSC));
      inputs[i].ki.dwFlags = events[i].flags;
      inputs[i].ki.time = 0;
      inputs[i].ki.dwExtraInfo = static_cast<ULONG_PTR>(events[i].extraInfo);
    }
    SetLastError(ERROR_SUCCESS);
    bool all = sendInput_(static_cast<UINT>(count), inputs, sizeof(INPUT)) == static_cast<UINT>(count);
    lastError_ = all ? 0 : GetLastError();
    return all;
  }
  std::uint32_t LastError() override { return lastError_; }

 private:
  SendInputFn sendInput_;
  std::uint32_t lastError_ = 0;
};

}  // namespace

std::unique_ptr<KeyOutput> CreateKeyOutput(SendInputFn sendInput) {
  return std::make_unique<Win32KeyOutput>(sendInput);
}

std::unique_ptr<KeyOutput> CreateKeyOutput() { return CreateKeyOutput(::SendInput); }

}  // namespace tavrel
