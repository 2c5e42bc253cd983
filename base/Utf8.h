#pragma once
#include <cstddef>
#include <string_view>

namespace tavrel {

// The longest start of `text` that fits `capacity` bytes without ending inside a UTF-8
// sequence. Text that is no UTF-8 where the cut falls is cut there.
std::string_view CutAtCharacter(std::string_view text, std::size_t capacity);

}  // namespace tavrel
