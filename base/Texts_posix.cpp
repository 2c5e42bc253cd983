#include "base/Texts.h"

#include <atomic>
#include <cstdlib>

namespace tavrel {
namespace {
std::atomic<Language> current{Language::Japanese};
}  // namespace

bool UseLanguage(Language language) {
  current.store(language);
  return true;
}

Language CurrentLanguage() { return current.load(); }

std::string_view Text(TextId id) { return TableText(id, current.load()); }

bool DisplayLanguageIsJapanese() {
  return LocaleIsJapanese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace tavrel
