#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "input/ButtonState.h"
#include "link/CommandSink.h"

namespace tavrel {

// A key chord as the settings file writes it (eight hex digits): bit 24 left Alt, bit 20
// left Ctrl, bit 16 left Shift, bits 0-15 the main key's virtual-key code.
inline constexpr std::uint32_t ChordAltBit = 0x01000000;
inline constexpr std::uint32_t ChordCtrlBit = 0x00100000;
inline constexpr std::uint32_t ChordShiftBit = 0x00010000;
inline constexpr std::uint32_t DefaultMenuChordCode = 0x0111007A;  // Alt+Ctrl+Shift+F11
inline constexpr std::uint32_t DefaultBackChordCode = 0x0111007B;  // Alt+Ctrl+Shift+F12

// Virtual keys used here.
inline constexpr std::uint16_t VkLeftWin = 0x5B;
inline constexpr std::uint16_t VkLeftShift = 0xA0;
inline constexpr std::uint16_t VkLeftCtrl = 0xA2;
inline constexpr std::uint16_t VkLeftAlt = 0xA4;
inline constexpr std::uint16_t VkMediaNextTrack = 0xB0;
inline constexpr std::uint16_t VkMediaPrevTrack = 0xB1;
inline constexpr std::uint16_t VkMediaPlayPause = 0xB3;

// Keyboard event flags (KEYEVENTF_EXTENDEDKEY, KEYEVENTF_KEYUP).
inline constexpr std::uint32_t KeyExtended = 1;
inline constexpr std::uint32_t KeyUp = 2;

// Text of menu_btn / back_btn to a chord code: white space (full-width spaces included)
// trimmed at the end, then at the start; hexadecimal digits only. Empty text, any other character, or more than eight
// digits (more than the code holds) give 0.
std::uint32_t ParseKeyChordCode(std::string_view text);

// One keyboard event as handed to SendInput.
struct KeyEvent {
  std::uint16_t virtualKey = 0;
  std::uint32_t flags = 0;
  std::uintptr_t extraInfo = 0;
  bool operator==(const KeyEvent&) const = default;
};

// The most events one SendInput call carries: a chord with all three modifiers.
inline constexpr int MaxKeyEvents = 8;

// Windows keyboard input. The Windows implementation fills one zeroed INPUT record per event
// (scan code from MapVirtualKeyW) and sends them all with one SendInput call: events of one
// call are never interleaved with other input, so a desktop switch in the middle of a chord
// cannot leave a modifier held down. The result is logged, not acted on.
class KeyOutput {
 public:
  virtual ~KeyOutput() = default;
  virtual std::uintptr_t MessageExtraInfo() = 0;  // GetMessageExtraInfo
  // False when Windows did not take every event; LastError then tells why.
  virtual bool SendKeys(const KeyEvent* events, int count) = 0;
  virtual std::uint32_t LastError() { return 0; }
};

// Button and media commands to keys and key chords. One for the whole process.
class KeyInjector {
 public:
  KeyInjector(KeyOutput& output, ButtonState& buttons);

  // Set at start-up (by TouchInjector::InitInputInjection), and again when the settings
  // window changes them, while the connection worker may be sending a chord.
  void SetChordCodes(std::uint32_t menuChordCode, std::uint32_t backChordCode);
  std::uint32_t MenuChordCode() const { return menuChordCode_; }
  std::uint32_t BackChordCode() const { return backChordCode_; }

  // Key down then key up, each with its own extra information, in one call.
  void TapKey(std::uint16_t virtualKey);
  // 1: the menu chord, 2: the back chord, anything else: nothing. Modifiers down, key down,
  // key up, modifiers up, in one call.
  void SendKeyChord(int which);

  // A verified button command: body byte 0 is 'A', body length 3 or 4. For a group-2 command
  // of body length 3 the byte after the body (the checksum) is read as the state.
  void HandleButtonCommand(const std::uint8_t* body, int bodyLength, FrameSender& link);
  // A verified media command (body length 3): code 0 play/pause, 3 next, 4 previous.
  void HandleMediaCommand(const std::uint8_t* body);

  const ButtonState& Buttons() const { return buttons_; }
  std::int32_t BackHoldCount() const { return backHoldCount_; }

 private:
  KeyOutput& output_;
  ButtonState& buttons_;
  std::atomic<std::uint32_t> menuChordCode_{DefaultMenuChordCode};
  std::atomic<std::uint32_t> backChordCode_{DefaultBackChordCode};
  std::int32_t backHoldCount_ = 0;
};

// The Windows implementation (SendInput).
std::unique_ptr<KeyOutput> CreateKeyOutput();

}  // namespace tavrel
