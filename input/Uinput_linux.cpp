#include <algorithm>
#include <array>
#include <utility>

#include "input/Uinput.h"

namespace tavrel {
namespace {

// Windows virtual-key codes (winuser.h) next to their Linux keys.
constexpr std::pair<std::uint16_t, std::uint16_t> KeyTable[] = {
    {0x08, KEY_BACKSPACE},
    {0x09, KEY_TAB},
    {0x0D, KEY_ENTER},
    {0x10, KEY_LEFTSHIFT},
    {0x11, KEY_LEFTCTRL},
    {0x12, KEY_LEFTALT},
    {0x13, KEY_PAUSE},
    {0x14, KEY_CAPSLOCK},
    {0x1B, KEY_ESC},
    {0x20, KEY_SPACE},
    {0x21, KEY_PAGEUP},
    {0x22, KEY_PAGEDOWN},
    {0x23, KEY_END},
    {0x24, KEY_HOME},
    {0x25, KEY_LEFT},
    {0x26, KEY_UP},
    {0x27, KEY_RIGHT},
    {0x28, KEY_DOWN},
    {0x2C, KEY_SYSRQ},
    {0x2D, KEY_INSERT},
    {0x2E, KEY_DELETE},
    {0x30, KEY_0},
    {0x31, KEY_1},
    {0x32, KEY_2},
    {0x33, KEY_3},
    {0x34, KEY_4},
    {0x35, KEY_5},
    {0x36, KEY_6},
    {0x37, KEY_7},
    {0x38, KEY_8},
    {0x39, KEY_9},
    {0x41, KEY_A},
    {0x42, KEY_B},
    {0x43, KEY_C},
    {0x44, KEY_D},
    {0x45, KEY_E},
    {0x46, KEY_F},
    {0x47, KEY_G},
    {0x48, KEY_H},
    {0x49, KEY_I},
    {0x4A, KEY_J},
    {0x4B, KEY_K},
    {0x4C, KEY_L},
    {0x4D, KEY_M},
    {0x4E, KEY_N},
    {0x4F, KEY_O},
    {0x50, KEY_P},
    {0x51, KEY_Q},
    {0x52, KEY_R},
    {0x53, KEY_S},
    {0x54, KEY_T},
    {0x55, KEY_U},
    {0x56, KEY_V},
    {0x57, KEY_W},
    {0x58, KEY_X},
    {0x59, KEY_Y},
    {0x5A, KEY_Z},
    {0x5B, KEY_LEFTMETA},
    {0x5C, KEY_RIGHTMETA},
    {0x5D, KEY_COMPOSE},
    {0x70, KEY_F1},
    {0x71, KEY_F2},
    {0x72, KEY_F3},
    {0x73, KEY_F4},
    {0x74, KEY_F5},
    {0x75, KEY_F6},
    {0x76, KEY_F7},
    {0x77, KEY_F8},
    {0x78, KEY_F9},
    {0x79, KEY_F10},
    {0x7A, KEY_F11},
    {0x7B, KEY_F12},
    {0x7C, KEY_F13},
    {0x7D, KEY_F14},
    {0x7E, KEY_F15},
    {0x7F, KEY_F16},
    {0x80, KEY_F17},
    {0x81, KEY_F18},
    {0x82, KEY_F19},
    {0x83, KEY_F20},
    {0x84, KEY_F21},
    {0x85, KEY_F22},
    {0x86, KEY_F23},
    {0x87, KEY_F24},
    {0xA0, KEY_LEFTSHIFT},
    {0xA1, KEY_RIGHTSHIFT},
    {0xA2, KEY_LEFTCTRL},
    {0xA3, KEY_RIGHTCTRL},
    {0xA4, KEY_LEFTALT},
    {0xA5, KEY_RIGHTALT},
    {0xA6, KEY_BACK},
    {0xA7, KEY_FORWARD},
    {0xAD, KEY_MUTE},
    {0xAE, KEY_VOLUMEDOWN},
    {0xAF, KEY_VOLUMEUP},
    {0xB0, KEY_NEXTSONG},
    {0xB1, KEY_PREVIOUSSONG},
    {0xB2, KEY_STOPCD},
    {0xB3, KEY_PLAYPAUSE},
};

input_event Event(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  input_event e{};
  e.type = type;
  e.code = code;
  e.value = value;
  return e;
}

class UinputKeyOutput final : public KeyOutput {
 public:
  UinputKeyOutput(std::unique_ptr<UinputDevice> device, std::function<void(std::uint16_t)> unmapped)
      : device_(std::move(device)), unmapped_(std::move(unmapped)) {}

  std::uintptr_t MessageExtraInfo() override { return 0; }

  // A whole chord or tap in one write, each key with its report, so nothing comes between.
  bool SendKeys(const KeyEvent* events, int count) override {
    input_event frame[32];
    int n = 0;
    for (int i = 0; i < count && n + 2 <= 32; ++i) {
      std::uint16_t code = LinuxKeyCode(events[i].virtualKey);
      if (code == 0) {
        if (!reported_[events[i].virtualKey & 0xFF] && unmapped_) unmapped_(events[i].virtualKey);
        reported_[events[i].virtualKey & 0xFF] = true;
        return true;  // an unmapped key sends nothing of its chord
      }
      frame[n++] = Event(EV_KEY, code, (events[i].flags & KeyUp) ? 0 : 1);
      frame[n++] = Event(EV_SYN, SYN_REPORT, 0);
    }
    device_->Write(frame, n);
    return true;
  }

 private:
  std::unique_ptr<UinputDevice> device_;
  std::function<void(std::uint16_t)> unmapped_;
  std::array<bool, 256> reported_{};
};

class UinputTouchOutput final : public TouchOutput {
 public:
  explicit UinputTouchOutput(std::unique_ptr<UinputDevice> device) : device_(std::move(device)) {}

  void Initialize() override {}

  bool Inject(int count, const TouchContact (&contacts)[2]) override {
    input_event frame[16];
    int n = 0;
    for (int i = 0; i < count && i < 2; ++i) {
      const TouchContact& c = contacts[i];
      int slot = c.pointerId & 1;
      frame[n++] = Event(EV_ABS, ABS_MT_SLOT, slot);
      if (c.flags == PointerUp) {
        frame[n++] = Event(EV_ABS, ABS_MT_TRACKING_ID, -1);
        down_[slot] = false;
        continue;
      }
      if (c.flags == PointerDown) {
        frame[n++] = Event(EV_ABS, ABS_MT_TRACKING_ID, nextTrackingId_);
        nextTrackingId_ = (nextTrackingId_ + 1) & 0xFFFF;
        down_[slot] = true;
      }
      position_[slot] = {Clamp(c.position.x), Clamp(c.position.y)};
      frame[n++] = Event(EV_ABS, ABS_MT_POSITION_X, position_[slot].x);
      frame[n++] = Event(EV_ABS, ABS_MT_POSITION_Y, position_[slot].y);
    }
    // The single-touch view for programs that read no slots: the first contact that is down.
    bool anyDown = down_[0] || down_[1];
    if (anyDown != touching_) frame[n++] = Event(EV_KEY, BTN_TOUCH, anyDown ? 1 : 0);
    touching_ = anyDown;
    if (anyDown) {
      const ScreenPoint& p = position_[down_[0] ? 0 : 1];
      frame[n++] = Event(EV_ABS, ABS_X, p.x);
      frame[n++] = Event(EV_ABS, ABS_Y, p.y);
    }
    frame[n++] = Event(EV_SYN, SYN_REPORT, 0);
    device_->Write(frame, n);
    return true;
  }

 private:
  static std::int32_t Clamp(std::int32_t v) { return std::clamp<std::int32_t>(v, 0, TouchMaximum); }

  std::unique_ptr<UinputDevice> device_;
  bool down_[2] = {false, false};
  bool touching_ = false;
  ScreenPoint position_[2];
  std::int32_t nextTrackingId_ = 0;
};

class CarUnitTouchArea final : public MonitorLookup {
 public:
  std::optional<DisplayMonitor> NearestMonitor(void*) override { return Area(); }
  std::vector<DisplayMonitor> Monitors() override { return {Area()}; }

 private:
  static DisplayMonitor Area() { return {MonitorRect{0, 0, TouchMaximum + 1, TouchMaximum + 1}, "Tavrel touch"}; }
};

}  // namespace

std::uint16_t LinuxKeyCode(std::uint16_t virtualKey) {
  for (const auto& [vk, key] : KeyTable) {
    if (vk == virtualKey) return key;
  }
  return 0;
}

std::unique_ptr<KeyOutput> CreateUinputKeyOutput(UinputSystem& system, std::string& error,
                                                 std::function<void(std::uint16_t virtualKey)> unmapped) {
  UinputSetup setup;
  setup.name = KeyDeviceName;
  for (const auto& entry : KeyTable) {
    if (std::find(setup.keys.begin(), setup.keys.end(), entry.second) == setup.keys.end())
      setup.keys.push_back(entry.second);
  }
  std::unique_ptr<UinputDevice> device = system.Create(setup, error);
  if (!device) return nullptr;
  return std::make_unique<UinputKeyOutput>(std::move(device), std::move(unmapped));
}

std::int32_t TouchResolution(int millimetres) {
  if (millimetres <= 0) return 1;
  return std::max<std::int32_t>(1, (TouchMaximum + 1 + millimetres / 2) / millimetres);
}

std::unique_ptr<TouchOutput> CreateUinputTouchOutput(UinputSystem& system, std::string& error, int widthMm,
                                                     int heightMm) {
  UinputSetup setup;
  setup.name = TouchDeviceName;
  setup.keys = {BTN_TOUCH};
  const std::int32_t x = TouchResolution(widthMm), y = TouchResolution(heightMm);
  setup.axes = {{ABS_X, 0, TouchMaximum, x},
                {ABS_Y, 0, TouchMaximum, y},
                {ABS_MT_SLOT, 0, 1},
                {ABS_MT_TRACKING_ID, 0, 0xFFFF},
                {ABS_MT_POSITION_X, 0, TouchMaximum, x},
                {ABS_MT_POSITION_Y, 0, TouchMaximum, y}};
  setup.properties = {INPUT_PROP_DIRECT};
  std::unique_ptr<UinputDevice> device = system.Create(setup, error);
  if (!device) return nullptr;
  return std::make_unique<UinputTouchOutput>(std::move(device));
}

std::unique_ptr<MonitorLookup> CreateCarUnitTouchArea() { return std::make_unique<CarUnitTouchArea>(); }

}  // namespace tavrel
