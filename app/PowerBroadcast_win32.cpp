#include "app/PowerBroadcast_win32.h"

namespace tavrel {
namespace {

// GUID_CONSOLE_DISPLAY_STATE; its data is a DWORD: 0 off, 1 on, 2 dimmed.
constexpr GUID ConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
constexpr DWORD DisplayOff = 0;
constexpr DWORD DisplayOn = 1;

}  // namespace

bool ResumeWatch::Note(WPARAM event, LPARAM data, std::uint64_t nowMs, SharedFlags& flags) {
  // PBT_APMRESUMESUSPEND follows only when a user is there; the automatic one always comes.
  if (event == PBT_APMRESUMEAUTOMATIC) {
    displayOff_ = false;
    if (displayResumed_ && nowMs - displayResumedAtMs_ <= DisplayOffResumeMs) {
      displayResumed_ = false;
      return false;
    }
    Resume(flags);
    return true;
  }
  if (event != PBT_POWERSETTINGCHANGE || data == 0) return false;
  const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(data);
  if (!IsEqualGUID(setting->PowerSetting, ConsoleDisplayState) || setting->DataLength < sizeof(DWORD)) return false;
  DWORD state = 0;
  memcpy(&state, setting->Data, sizeof state);
  if (state == DisplayOff) {
    if (!displayOff_) displayOffSinceMs_ = nowMs;
    displayOff_ = true;
    return false;
  }
  if (state != DisplayOn || !displayOff_) return false;  // dimmed: neither off nor on
  displayOff_ = false;
  if (nowMs - displayOffSinceMs_ <= DisplayOffResumeMs) return false;
  Resume(flags);
  displayResumed_ = true;
  displayResumedAtMs_ = nowMs;
  return true;
}

void ResumeWatch::Resume(SharedFlags& flags) {
  flags.powerResumed = 1;
  flags.waitPaused = 0;
}

HPOWERNOTIFY RegisterDisplayNotification(HWND window, decltype(&::RegisterPowerSettingNotification) reg) {
  return reg(window, &ConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
}

}  // namespace tavrel
