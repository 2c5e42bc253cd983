#pragma once
// The language of the program's resources. Windows builds only.
#include <windows.h>

#include "base/Texts.h"

namespace tavrel {

// The language id of the resource blocks (string tables, dialogs, menus) of a language.
WORD ResourceLanguage(Language language);

// The resource of this type and id in the language in use, from the program's module, and
// its size; null when it has none.
const void* FindLanguageResource(LPCWSTR type, int id, DWORD* size = nullptr);

}  // namespace tavrel
