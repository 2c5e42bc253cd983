#include "input/KeyChordText.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "base/AsciiText.h"
#include "input/KeyInjector.h"

namespace tavrel {
namespace {

struct NamedKey {
  std::uint16_t virtualKey;
  std::string_view name;
};

// Keys whose name is not their character. Letters, digits and F1-F24 are made up below.
constexpr NamedKey NamedKeys[] = {
    {0x08, "Backspace"},  {0x09, "Tab"},
    {0x0D, "Enter"},      {0x13, "Pause"},
    {0x14, "CapsLock"},   {0x1B, "Esc"},
    {0x20, "Space"},      {0x21, "PageUp"},
    {0x22, "PageDown"},   {0x23, "End"},
    {0x24, "Home"},       {0x25, "Left"},
    {0x26, "Up"},         {0x27, "Right"},
    {0x28, "Down"},       {0x2C, "PrintScreen"},
    {0x2D, "Insert"},     {0x2E, "Delete"},
    {0x5B, "Win"},        {0x5D, "Apps"},
    {0x6A, "Num*"},       {0x6B, "Num+"},
    {0x6D, "Num-"},       {0x6E, "Num."},
    {0x6F, "Num/"},       {0x90, "NumLock"},
    {0x91, "ScrollLock"}, {0xAD, "VolumeMute"},
    {0xAE, "VolumeDown"}, {0xAF, "VolumeUp"},
    {0xB0, "MediaNext"},  {0xB1, "MediaPrev"},
    {0xB2, "MediaStop"},  {0xB3, "MediaPlayPause"},
};

std::optional<std::uint16_t> ParseKeyName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (unsigned vk = 1; vk <= 0xFF; ++vk) {
    std::string_view known = VirtualKeyName(static_cast<std::uint16_t>(vk));
    if (!known.empty() && SameName(known, name)) return static_cast<std::uint16_t>(vk);
  }
  // "0x" and one to four hex digits: a key without a name.
  if (name.size() < 3 || name.size() > 6 || name[0] != '0' || (name[1] != 'x' && name[1] != 'X')) return std::nullopt;
  unsigned value = 0;
  for (char c : name.substr(2)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

bool IsChordKey(std::uint16_t vk) {
  switch (vk) {
    case 0x10:  // Shift
    case 0x11:  // Ctrl
    case 0x12:  // Alt
    case 0xA0:  // left and right Shift, Ctrl, Alt
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0xE5: return false;  // VK_PROCESSKEY
    default: return vk != 0;
  }
}

std::string_view VirtualKeyName(std::uint16_t vk) {
  using Names = std::array<std::array<char, 16>, 256>;
  static const Names names = [] {
    Names all{};
    for (int c = 'A'; c <= 'Z'; ++c) all[c][0] = static_cast<char>(c);
    for (int c = '0'; c <= '9'; ++c) all[c][0] = static_cast<char>(c);
    for (int n = 0; n <= 9; ++n) std::snprintf(all[0x60 + n].data(), 16, "Num%d", n);
    for (int f = 1; f <= 24; ++f) std::snprintf(all[0x6F + f].data(), 16, "F%d", f);
    for (const NamedKey& key : NamedKeys) key.name.copy(all[key.virtualKey].data(), 15);
    return all;
  }();
  return vk < names.size() ? std::string_view(names[vk].data()) : std::string_view();
}

std::string KeyChordText(std::uint32_t code) {
  std::string text;
  if (code & ChordCtrlBit) text += "Ctrl+";
  if (code & ChordAltBit) text += "Alt+";
  if (code & ChordShiftBit) text += "Shift+";
  auto vk = static_cast<std::uint16_t>(code & 0xFFFF);
  std::string_view name = VirtualKeyName(vk);
  if (!name.empty()) return text + std::string(name);
  char hex[8];
  std::snprintf(hex, sizeof hex, vk > 0xFF ? "0x%04X" : "0x%02X", static_cast<unsigned>(vk));
  return text + hex;
}

std::optional<std::uint32_t> ParseKeyChordText(std::string_view text) {
  std::uint32_t code = 0;
  for (;;) {
    size_t plus = text.find('+');
    // "Num+" ends in '+': a '+' at the very end belongs to the key's name.
    if (plus != std::string_view::npos && Trim(text.substr(plus + 1)).empty()) plus = std::string_view::npos;
    std::string_view part = Trim(text.substr(0, plus));
    if (plus == std::string_view::npos) {
      std::optional<std::uint16_t> vk = ParseKeyName(part);
      if (!vk) return std::nullopt;
      return code | *vk;
    }
    std::uint32_t bit = SameName(part, "Ctrl")    ? ChordCtrlBit
                        : SameName(part, "Alt")   ? ChordAltBit
                        : SameName(part, "Shift") ? ChordShiftBit
                                                  : 0;
    if (bit == 0 || (code & bit)) return std::nullopt;
    code |= bit;
    text.remove_prefix(plus + 1);
  }
}

std::string KeyChordCodeText(std::uint32_t code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
  return text;
}

}  // namespace tavrel
