#include "check/CheckTexts.h"

namespace tavrel {

std::string CheckText(TextId id, std::initializer_list<std::string_view> args) {
  const std::string_view format = Text(id);
  std::string text;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next != args.end()) text += *next++;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

}  // namespace tavrel
