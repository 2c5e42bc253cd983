#include "settings/SettingsFile.h"

namespace tavrel {

bool ReplaceFileAtomically(SettingsFileSteps& steps, const std::string& path, std::string_view bytes) {
  std::string temp = path + ".new";
  if (!steps.CreateTemp(temp)) {
    steps.Remove(temp);
    return false;
  }
  bool written = steps.WriteTemp(bytes) && steps.FlushTemp();
  bool closed = steps.CloseTemp();
  if (!written || !closed || !steps.MoveOver(temp, path)) {
    steps.Remove(temp);
    return false;
  }
  return true;
}

namespace {

// A file that begins with a UTF-16 byte-order mark (Notepad writes one; the profile functions
// read it) holds UTF-16 text, which is edited as text, never as bytes.
enum class Utf16 { No, LittleEndian, BigEndian };

Utf16 Utf16Order(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return Utf16::LittleEndian;
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return Utf16::BigEndian;
  return Utf16::No;
}

// The UTF-16 text after the mark as UTF-8; false for an odd length or a lone surrogate.
bool Utf16ToUtf8(std::string_view bytes, Utf16 order, std::string& text) {
  bytes.remove_prefix(2);
  if (bytes.size() % 2) return false;
  auto unit = [&](std::size_t i) {
    auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return order == Utf16::LittleEndian ? static_cast<char32_t>(a | b << 8) : static_cast<char32_t>(a << 8 | b);
  };
  const std::size_t count = bytes.size() / 2;
  for (std::size_t i = 0; i < count; i++) {
    char32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      char32_t low = i + 1 < count ? unit(i + 1) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i++;
    }
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | c >> 18);
      text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// UTF-8 made by Utf16ToUtf8 and edited with ASCII keys and values, back to UTF-16 with its mark.
std::string Utf8ToUtf16(std::string_view text, Utf16 order) {
  std::string bytes = order == Utf16::LittleEndian ? "\xFF\xFE" : "\xFE\xFF";
  auto put = [&](char32_t unit) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += order == Utf16::LittleEndian ? low : high;
    bytes += order == Utf16::LittleEndian ? high : low;
  };
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (int k = 1; k < length && i + k < text.size(); k++)
      c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return bytes;
}

}  // namespace

SaveResult SaveSettings(SettingsFileSteps& steps, const std::string& path, const std::vector<SettingChange>& changes,
                        const std::string* expected) {
  if (path.empty()) return SaveResult::Failed;
  std::string old;
  SettingsFileSteps::ReadResult read = steps.ReadAll(path, old);
  if (read == SettingsFileSteps::ReadResult::Failed) return SaveResult::Failed;
  if (expected && *expected != old) return SaveResult::ChangedOnDisk;
  std::string edited;
  if (Utf16 order = Utf16Order(old); order != Utf16::No) {
    std::string text;
    if (!Utf16ToUtf8(old, order, text)) return SaveResult::Failed;  // no UTF-16 after all: left alone
    edited = Utf8ToUtf16(EditSettingsText(text, changes), order);
  } else {
    edited = EditSettingsText(old, changes);
  }
  if (read == SettingsFileSteps::ReadResult::Read && edited == old) return SaveResult::Unchanged;
  return ReplaceFileAtomically(steps, path, edited) ? SaveResult::Saved : SaveResult::Failed;
}

std::string ReadSettingsBytes(SettingsFileSteps& steps, const std::string& path) {
  std::string bytes;
  if (path.empty() || steps.ReadAll(path, bytes) != SettingsFileSteps::ReadResult::Read) return {};
  return bytes;
}

}  // namespace tavrel
