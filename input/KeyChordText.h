#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// A chord code as people read it: "Ctrl+Alt+Shift+F11" (modifiers always in that order, then
// the main key's name, or "0x" and two or four hex digits for a key without one). Only the bits
// the chord uses are shown.
std::string KeyChordText(std::uint32_t code);

// The code for such a text (names without regard to case, blanks around '+' allowed), built
// from the chord's bits only; nothing for a text that names no key, an unknown key or a
// modifier twice.
std::optional<std::uint32_t> ParseKeyChordText(std::string_view text);

// The code as the settings file writes it: eight upper-case hex digits ("0111007A").
std::string KeyChordCodeText(std::uint32_t code);

// Whether a key pressed in a chord box ends the chord: not a modifier alone (Shift, Ctrl, Alt,
// either side), and not VK_PROCESSKEY (0xE5), which is all an edit box sees of a key the
// Japanese IME took.
bool IsChordKey(std::uint16_t virtualKey);

// The name of a virtual key ("F11", "A", "Enter"), empty when it has none.
std::string_view VirtualKeyName(std::uint16_t virtualKey);

}  // namespace tavrel
