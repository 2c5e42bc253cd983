#include "base/Texts_win32.h"

#include <atomic>
#include <string>
#include <vector>

#include "base/WideText.h"

namespace tavrel {
namespace {

constexpr TextId Ids[] = {
#define TAVREL_TEXT(name, id, ja, en) TextId::name,
#include "res/texts.def"
#undef TAVREL_TEXT
};

struct LoadedTexts {
  Language language;
  std::vector<std::string> texts;  // in the order of Ids
};

// Set once at start and never freed: a thread may hold a text until the process ends.
std::atomic<const LoadedTexts*> loaded{nullptr};

const void* FindResourceIn(LPCWSTR type, LPCWSTR name, WORD language, DWORD& size) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC found = ::FindResourceExW(module, type, name, language);
  if (!found) return nullptr;
  HGLOBAL data = ::LoadResource(module, found);
  size = ::SizeofResource(module, found);
  return data ? ::LockResource(data) : nullptr;
}

// A string of a string table: blocks of 16 counted UTF-16 strings, block n holding ids
// 16 (n - 1) to 16 n - 1.
bool LoadTableString(int id, WORD language, std::string& text) {
  DWORD size = 0;
  const auto* block =
      static_cast<const WCHAR*>(FindResourceIn(RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language, size));
  if (!block) return false;
  const WCHAR* end = block + size / sizeof(WCHAR);
  const WCHAR* p = block;
  for (int i = 0; i < id % 16; ++i) {
    if (p >= end) return false;
    p += 1 + *p;
  }
  if (p >= end || *p == 0 || p + 1 + *p > end) return false;
  text = Narrow(std::wstring_view(p + 1, *p));
  return true;
}

}  // namespace

WORD ResourceLanguage(Language language) {
  return language == Language::English ? MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
                                       : MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);
}

bool UseLanguage(Language language) {
  auto* texts = new LoadedTexts{language, {}};
  for (TextId id : Ids) {
    std::string text;
    if (!LoadTableString(static_cast<int>(id), ResourceLanguage(language), text)) {
      delete texts;
      return false;
    }
    texts->texts.push_back(std::move(text));
  }
  loaded.store(texts);
  return true;
}

Language CurrentLanguage() {
  const LoadedTexts* texts = loaded.load();
  return texts ? texts->language : Language::Japanese;
}

std::string_view Text(TextId id) {
  if (const LoadedTexts* texts = loaded.load()) {
    for (std::size_t i = 0; i < std::size(Ids); ++i) {
      if (Ids[i] == id) return texts->texts[i];
    }
  }
  return TableText(id, Language::Japanese);
}

const void* FindLanguageResource(LPCWSTR type, int id, DWORD* size) {
  DWORD found = 0;
  const void* data = FindResourceIn(type, MAKEINTRESOURCEW(id), ResourceLanguage(CurrentLanguage()), found);
  if (size) *size = found;
  return data;
}

bool DisplayLanguageIsJapanese() { return ::GetUserDefaultUILanguage() == MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT); }

}  // namespace tavrel
