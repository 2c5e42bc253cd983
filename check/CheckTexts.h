#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/Texts.h"

namespace tavrel {

// The check's text id (res/texts.def, in the program's language) with each "%s" replaced by the
// next of args, in order (a "%s" without an argument stays empty; the arguments, which come
// from the PC, are never read as formats).
std::string CheckText(TextId id, std::initializer_list<std::string_view> args = {});

}  // namespace tavrel
