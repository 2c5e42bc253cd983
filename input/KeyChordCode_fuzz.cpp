// libFuzzer target: the text of menu_btn and back_btn becoming a chord code. ParseKeyChordCode
// is compared with an independent reading of its rule on arbitrary text.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/KeyInjector.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "key chord text: %s\n", what);
  std::abort();
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Length of the white space that ends (or begins) text[b, e): 1 for ASCII, 3 for U+3000.
std::size_t SpaceBefore(const std::string& text, std::size_t b, std::size_t e) {
  if (e > b && Space(text[e - 1])) return 1;
  if (e - b >= 3 && text.compare(e - 3, 3, "\xE3\x80\x80") == 0) return 3;
  return 0;
}
std::size_t SpaceAfter(const std::string& text, std::size_t b, std::size_t e) {
  if (e > b && Space(text[b])) return 1;
  if (e - b >= 3 && text.compare(b, 3, "\xE3\x80\x80") == 0) return 3;
  return 0;
}

// Trimmed text of one to eight hexadecimal digits, else 0.
std::uint32_t ChordRule(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (std::size_t n = SpaceBefore(text, b, e)) e -= n;
  while (std::size_t n = SpaceAfter(text, b, e)) b += n;
  if (e == b || e - b > 8) return 0;
  std::uint32_t code = 0;
  for (std::size_t i = b; i < e; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return 0;
    code = code * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(text[i]))
                                                      ? text[i] - '0'
                                                      : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10);
  }
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Require(tavrel::ParseKeyChordCode(text) == ChordRule(text), "key chord code differs from its rule");
  return 0;
}
