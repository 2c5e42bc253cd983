#include "base/Utf8.h"

namespace tavrel {

std::string_view CutAtCharacter(std::string_view text, std::size_t capacity) {
  if (text.size() <= capacity) return text;
  // The first byte left out must not continue a sequence (10xxxxxx); a sequence has at most 3
  // of them.
  std::size_t end = capacity;
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = capacity;
  return text.substr(0, end);
}

}  // namespace tavrel
