#include "input/KeyInjector.h"

#include <cstdint>

#include "link/LinkFrames.h"

namespace tavrel {

namespace {

constexpr std::uint8_t GroupHome = 0;
constexpr std::uint8_t GroupMenuBack = 2;
constexpr std::uint8_t ButtonMenu = 1;
constexpr std::uint8_t ButtonBack = 2;
constexpr std::uint8_t StatePressed = 1;
constexpr std::uint8_t StateHeld = 2;
constexpr std::uint8_t StateReleased = 0xFF;
constexpr std::uint8_t PendingNone = 0;
constexpr std::uint8_t PendingMenu = 1;
constexpr std::uint8_t PendingBack = 2;
constexpr std::uint8_t ActedUpon = 0xFF;
constexpr std::int32_t LongPressHolds = 100;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The full-width space (U+3000, UTF-8 E3 80 80), which Japanese input methods type for a
// plain space.
constexpr std::string_view FullWidthSpace = "\xE3\x80\x80";

// Removes white space at the end, then at the start: ASCII white space and full-width spaces.
std::string_view TrimSpace(std::string_view text) {
  for (;;) {
    if (!text.empty() && IsSpace(text.back())) {
      text.remove_suffix(1);
    } else if (text.ends_with(FullWidthSpace)) {
      text.remove_suffix(FullWidthSpace.size());
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && IsSpace(text.front())) {
      text.remove_prefix(1);
    } else if (text.starts_with(FullWidthSpace)) {
      text.remove_prefix(FullWidthSpace.size());
    } else {
      break;
    }
  }
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint32_t ParseKeyChordCode(std::string_view text) {
  text = TrimSpace(text);
  // More digits than the code holds would lose the top ones silently: treat as invalid.
  if (text.empty() || text.size() > 8) return 0;
  std::uint32_t code = 0;
  for (char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return 0;
    code = (code << 4) | static_cast<std::uint32_t>(digit);
  }
  return code;
}

KeyInjector::KeyInjector(KeyOutput& output, ButtonState& buttons) : output_(output), buttons_(buttons) {}

void KeyInjector::SetChordCodes(std::uint32_t menuCode, std::uint32_t backCode) {
  menuChordCode_ = menuCode;
  backChordCode_ = backCode;
}

void KeyInjector::TapKey(std::uint16_t virtualKey) {
  const KeyEvent down{virtualKey, 0, output_.MessageExtraInfo()};
  const KeyEvent events[] = {down, {virtualKey, KeyUp, output_.MessageExtraInfo()}};
  output_.SendKeys(events, 2);
}

void KeyInjector::SendKeyChord(int which) {
  std::uint32_t code;
  if (which == 1) {
    code = menuChordCode_;
  } else if (which == 2) {
    code = backChordCode_;
  } else {
    return;
  }
  const std::uintptr_t extra = output_.MessageExtraInfo();
  const auto key = static_cast<std::uint16_t>(code & 0xFFFF);
  KeyEvent events[MaxKeyEvents];
  int count = 0;
  auto add = [&](std::uint16_t virtualKey, std::uint32_t flags) { events[count++] = {virtualKey, flags, extra}; };
  if (code & ChordAltBit) add(VkLeftAlt, KeyExtended);
  if (code & ChordCtrlBit) add(VkLeftCtrl, KeyExtended);
  if (code & ChordShiftBit) add(VkLeftShift, KeyExtended);
  add(key, 0);
  add(key, KeyUp);
  if (code & ChordShiftBit) add(VkLeftShift, KeyExtended | KeyUp);
  if (code & ChordCtrlBit) add(VkLeftCtrl, KeyExtended | KeyUp);
  if (code & ChordAltBit) add(VkLeftAlt, KeyExtended | KeyUp);
  output_.SendKeys(events, count);
}

void KeyInjector::HandleButtonCommand(const std::uint8_t* body, int bodyLength, FrameSender& link) {
  if (bodyLength < 3) return;  // dispatch passes only 3 or 4
  const std::uint8_t group = body[1];

  if (group == GroupHome) {
    const std::uint8_t state = body[2];
    if (state == StatePressed) {
      if (buttons_.last == PendingNone) TapKey(VkLeftWin);
      backHoldCount_ = 0;
    }
    buttons_.last = PendingNone;
    buttons_.home = state;
    return;
  }
  if (group != GroupMenuBack) return;

  // With body length 3 this is the checksum, which follows the body directly.
  const std::uint8_t state = body[3];
  switch (body[2]) {
    case ButtonMenu:
      if (state == StatePressed) {
        buttons_.last = PendingMenu;
      } else if (state == StateReleased) {
        if (buttons_.last == PendingMenu) {
          SendKeyChord(1);
          buttons_.last = ActedUpon;
        }
        backHoldCount_ = 0;
      }
      buttons_.menu = state;
      break;
    case ButtonBack:
      if (state == StatePressed) {
        buttons_.last = PendingBack;
      } else if (state == StateHeld) {
        if (backHoldCount_ + 1 == LongPressHolds) {
          link.SendFrame(LongPressFrame, static_cast<int>(sizeof LongPressFrame));
          buttons_.last = ActedUpon;
        }
        // Counting stops at the top of the range: a back button held for ever must not
        // overflow the count (the long press was sent long before).
        if (backHoldCount_ < INT32_MAX) backHoldCount_ += 1;
      } else if (state == StateReleased) {
        if (buttons_.last == PendingBack) {
          SendKeyChord(2);
          buttons_.last = ActedUpon;
        }
        backHoldCount_ = 0;
      }
      buttons_.back = state;
      break;
    default: break;
  }
}

void KeyInjector::HandleMediaCommand(const std::uint8_t* body) {
  switch (body[2]) {
    case 0: TapKey(VkMediaPlayPause); break;
    case 3: TapKey(VkMediaNextTrack); break;
    case 4: TapKey(VkMediaPrevTrack); break;
    default: break;
  }
}

}  // namespace tavrel
