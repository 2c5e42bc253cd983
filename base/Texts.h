#pragma once
#include <string>
#include <string_view>

namespace tavrel {

// The program's texts, each in Japanese and English (res/texts.def). The ids are the string
// ids of tavrel.exe's string tables.
enum class TextId : int {
#define TAVREL_TEXT(name, id, ja, en) name = id,
#include "res/texts.def"
#undef TAVREL_TEXT
};

enum class Language { Japanese, English };

// The language of every text from here on. Chosen once at start, before any thread that shows
// a text; until then the texts are Japanese. On Windows the texts come from the program's
// string table of that language (a program without one keeps the Japanese texts and returns
// false); elsewhere from the table compiled in.
bool UseLanguage(Language language);
Language CurrentLanguage();

// The text in the language in use, UTF-8. Lives as long as the process, and ends in a NUL,
// so that a text with printf fields is a format (TextFormat).
std::string_view Text(TextId id);
inline const char* TextFormat(TextId id) { return Text(id).data(); }
// The text with its printf fields filled in.
std::string FormatText(TextId id, ...);

// The table as compiled in, for tavreld, the tests and the guide check.
std::string_view TableText(TextId id, Language language);

// Whether the user's display language is Japanese: GetUserDefaultUILanguage() on Windows,
// the first of LC_ALL, LC_MESSAGES and LANG that is set elsewhere.
bool DisplayLanguageIsJapanese();
// The rule for the locale variables, as POSIX orders them (null or empty: not set).
bool LocaleIsJapanese(const char* lcAll, const char* lcMessages, const char* lang);

// `[config] language`: auto, ja or en. auto, and a value that is none of them (`known` false),
// follow the display language.
struct LanguageChoice {
  Language language = Language::Japanese;
  bool known = true;
};
LanguageChoice ChooseLanguage(std::string_view setting, bool displayIsJapanese);

}  // namespace tavrel
