#include "input/KeyInjector.h"

#include <windows.h>

namespace tavrel {

namespace {

class Win32KeyOutput final : public KeyOutput {
 public:
  std::uintptr_t MessageExtraInfo() override { return static_cast<std::uintptr_t>(GetMessageExtraInfo()); }

  // One zeroed record per event and one SendInput call per record; the result is ignored.
  void SendKey(const KeyEvent& event) override {
    INPUT input;
    ZeroMemory(&input, sizeof input);
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = event.virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(event.virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = event.flags;
    input.ki.time = 0;
    input.ki.dwExtraInfo = static_cast<ULONG_PTR>(event.extraInfo);
    SendInput(1, &input, sizeof(INPUT));
  }
};

}  // namespace

std::unique_ptr<KeyOutput> CreateKeyOutput() { return std::make_unique<Win32KeyOutput>(); }

}  // namespace tavrel
