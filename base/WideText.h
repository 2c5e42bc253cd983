#pragma once
// UTF-8 inside the program, UTF-16 only at the Win32 call. Windows builds only.
#include <string>
#include <string_view>

namespace tavrel {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace tavrel
