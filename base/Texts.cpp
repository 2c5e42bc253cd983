#include "base/Texts.h"

#include <cstdarg>
#include <cstdio>

#include "base/AsciiText.h"

namespace tavrel {
namespace {

struct TableRow {
  TextId id;
  std::string_view japanese;
  std::string_view english;
};

constexpr TableRow Table[] = {
#define TAVREL_TEXT(name, id, ja, en) {TextId::name, ja, en},
#include "res/texts.def"
#undef TAVREL_TEXT
};

}  // namespace

std::string_view TableText(TextId id, Language language) {
  for (const TableRow& row : Table) {
    if (row.id == id) return language == Language::English ? row.english : row.japanese;
  }
  return {};
}

std::string FormatText(TextId id, ...) {
  const char* format = TextFormat(id);
  va_list args;
  va_start(args, id);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

bool LocaleIsJapanese(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* name : {lcAll, lcMessages, lang}) {
    if (name && *name) return name[0] == 'j' && name[1] == 'a';
  }
  return false;
}

LanguageChoice ChooseLanguage(std::string_view setting, bool displayIsJapanese) {
  const std::string_view value = Trim(setting);
  const Language display = displayIsJapanese ? Language::Japanese : Language::English;
  if (SameName(value, "ja")) return {Language::Japanese, true};
  if (SameName(value, "en")) return {Language::English, true};
  return {display, SameName(value, "auto")};
}

}  // namespace tavrel
