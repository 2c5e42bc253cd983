#include "input/TouchInjector_win32.h"

#include <windows.h>

#include <cwchar>
#include <string_view>
#include <vector>

#include "base/WideText.h"
#include "input/TouchInjector.h"

namespace tavrel {

namespace {

class Win32TouchOutput final : public TouchOutput {
 public:
  Win32TouchOutput(InitializeTouchInjectionFn initialize, InjectTouchInputFn inject)
      : initialize_(initialize), inject_(inject) {}

  void Initialize() override {
    if (initialize_) initialize_(2, TOUCH_FEEDBACK_NONE);
  }

  bool Inject(int count, const TouchContact (&contacts)[2]) override {
    POINTER_TOUCH_INFO records[2];
    FillTouchRecords(contacts, records);
    return inject_ && inject_(static_cast<UINT32>(count), records) != FALSE;
  }

 private:
  InitializeTouchInjectionFn initialize_ = nullptr;
  InjectTouchInputFn inject_ = nullptr;
};

std::optional<DisplayMonitor> MonitorOf(HMONITOR monitor) {
  MONITORINFOEXW info = MonitorInfoRequest();
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return DisplayMonitorOf(info);
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  if (auto m = MonitorOf(monitor)) reinterpret_cast<std::vector<DisplayMonitor>*>(list)->push_back(*m);
  return TRUE;  // visit every monitor
}

class Win32MonitorLookup final : public MonitorLookup {
 public:
  std::optional<DisplayMonitor> NearestMonitor(void* window) override {
    return MonitorOf(MonitorFromWindow(static_cast<HWND>(window), MONITOR_DEFAULTTONEAREST));
  }
  std::vector<DisplayMonitor> Monitors() override {
    std::vector<DisplayMonitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
  }
};

}  // namespace

void FillTouchRecords(const TouchContact (&contacts)[2], POINTER_TOUCH_INFO (&records)[2]) {
  ZeroMemory(records, sizeof records);
  for (int i = 0; i < 2; ++i) {
    records[i].pointerInfo.pointerType = PT_TOUCH;
    records[i].pointerInfo.pointerId = contacts[i].pointerId;
    records[i].pointerInfo.pointerFlags = contacts[i].flags;
    records[i].pointerInfo.ptPixelLocation.x = contacts[i].position.x;
    records[i].pointerInfo.ptPixelLocation.y = contacts[i].position.y;
  }
}

MONITORINFOEXW MonitorInfoRequest() {
  MONITORINFOEXW info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof(MONITORINFOEXW);
  return info;
}

DisplayMonitor DisplayMonitorOf(const MONITORINFOEXW& info) {
  return {MonitorRect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom},
          Narrow(std::wstring_view(info.szDevice, ::wcsnlen(info.szDevice, CCHDEVICENAME)))};
}

std::unique_ptr<TouchOutput> CreateTouchOutput(InitializeTouchInjectionFn initialize, InjectTouchInputFn inject) {
  return std::make_unique<Win32TouchOutput>(initialize, inject);
}

// Bound at run time: a static import would keep the program from loading on Windows before 8
// (where it must show its version message) and aborts it under Wine. Without the functions
// touch injection is simply unavailable.
std::unique_ptr<TouchOutput> CreateTouchOutput() {
  InitializeTouchInjectionFn initialize = nullptr;
  InjectTouchInputFn inject = nullptr;
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    initialize = reinterpret_cast<InitializeTouchInjectionFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "InitializeTouchInjection")));
    inject = reinterpret_cast<InjectTouchInputFn>(reinterpret_cast<void*>(GetProcAddress(user32, "InjectTouchInput")));
  }
  return CreateTouchOutput(initialize, inject);
}

std::unique_ptr<MonitorLookup> CreateMonitorLookup() { return std::make_unique<Win32MonitorLookup>(); }

}  // namespace tavrel
