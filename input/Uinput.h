#pragma once
// Touch and keys on Linux through uinput: two virtual devices that the injectors drive
// exactly as they drive Windows' touch injection and SendInput. Linux only.
#include <cstdint>
#include <functional>
#include <linux/input.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/KeyInjector.h"
#include "input/TouchInjector.h"

namespace tavrel {

// A virtual device as it is set up: its name, the event codes it may send, its absolute axes
// and its input properties.
struct UinputAxis {
  std::uint16_t code = 0;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t resolution = 0;  // units per millimetre; 0: unknown
  bool operator==(const UinputAxis&) const = default;
};
struct UinputSetup {
  std::string name;
  std::vector<std::uint16_t> keys;  // EV_KEY codes
  std::vector<UinputAxis> axes;     // EV_ABS codes with their ranges
  std::vector<std::uint16_t> properties;
};

// One created device: events are written in frames, each ending with its SYN_REPORT.
class UinputDevice {
 public:
  virtual ~UinputDevice() = default;
  virtual void Write(const input_event* events, int count) = 0;
};

// Creates devices (/dev/uinput in the product). nullptr when that is not possible; why goes
// to `error`.
class UinputSystem {
 public:
  virtual ~UinputSystem() = default;
  virtual std::unique_ptr<UinputDevice> Create(const UinputSetup& setup, std::string& error) = 0;
};

std::unique_ptr<UinputSystem> CreateUinputSystem();

inline constexpr std::string_view TouchDeviceName = "Tavrel touch";
inline constexpr std::string_view KeyDeviceName = "Tavrel keys";
// The car unit's touch coordinates, which the touch device keeps: the desktop maps the device
// to the car unit's output.
inline constexpr std::int32_t TouchMaximum = 32767;

// The Linux key for a Windows virtual-key code: letters, digits, F1-F24, arrows, editing and
// navigation keys, modifiers, the Windows keys and the media keys. 0 for any other code.
std::uint16_t LinuxKeyCode(std::uint16_t virtualKey);

// "Tavrel keys": every key of the table. A virtual key without a Linux key sends nothing and
// is reported once through `unmapped`. nullptr when the device cannot be made.
std::unique_ptr<KeyOutput> CreateUinputKeyOutput(UinputSystem& system, std::string& error,
                                                 std::function<void(std::uint16_t virtualKey)> unmapped);

// A typical 7-inch 800 x 480 panel's active area, for a car unit whose EDID gives no size.
inline constexpr int DefaultTouchWidthMm = 154;
inline constexpr int DefaultTouchHeightMm = 86;
// Touch units per millimetre across a screen of that many millimetres (at least 1).
std::int32_t TouchResolution(int millimetres);

// "Tavrel touch": multi-touch protocol B with two slots, ABS_MT_POSITION_X/Y and ABS_X/Y in
// 0..TouchMaximum with the resolution of a screen of widthMm x heightMm (so that desktops that
// match touch screens to outputs by size find the car unit's), INPUT_PROP_DIRECT. Pointer ids are slots; a contact
// going down gets a new tracking id, an update moves it, and an up frame sets it to -1. The injector's pixels must be
// touch units (a touch area of 32768 x 32768 at 0, 0). nullptr when the device cannot be made.
std::unique_ptr<TouchOutput> CreateUinputTouchOutput(UinputSystem& system, std::string& error,
                                                     int widthMm = DefaultTouchWidthMm,
                                                     int heightMm = DefaultTouchHeightMm);

// The touch area that leaves touch units as they are.
std::unique_ptr<MonitorLookup> CreateCarUnitTouchArea();

}  // namespace tavrel
