#include "settings/SettingsEdit.h"

#include "base/AsciiText.h"

namespace tavrel {
namespace {

struct Line {
  std::string_view body;  // without its line end
  std::string_view end;   // CR, LF, CR LF, CR CR LF or nothing (the last line)
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) {
      lines.push_back({text.substr(pos), {}});
      break;
    }
    size_t next = stop;
    if (text.compare(next, 3, "\r\r\n") == 0) {
      next += 3;
    } else if (text.compare(next, 2, "\r\n") == 0) {
      next += 2;
    } else {
      next += 1;
    }
    lines.push_back({text.substr(pos, stop - pos), text.substr(stop, next - stop)});
    pos = next;
  }
  return lines;
}

// The section a line opens, or nothing when it opens none.
bool SectionName(std::string_view body, std::string_view& name) {
  std::string_view line = Trim(body);
  if (line.empty() || line[0] != '[') return false;
  size_t close = line.find(']');
  name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  return true;
}

// The key of a settings line ("" for comments, blanks and lines without '=').
std::string_view KeyName(std::string_view body) {
  std::string_view line = Trim(body);
  if (line.empty() || line[0] == ';') return {};
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  return Trim(line.substr(0, equals));
}

// True for ";key=..." (a key switched off by hand).
bool IsCommentedKey(std::string_view body, std::string_view key) {
  std::string_view line = Trim(body);
  if (line.empty() || line[0] != ';') return false;
  return SameName(KeyName(line.substr(1)), key);
}

std::string ApplyOne(std::string_view text, const SettingChange& change) {
  std::vector<Line> lines = SplitLines(text);
  std::string_view lineEnd = lines.empty() || lines[0].end.empty() ? std::string_view("\r\n") : lines[0].end;

  bool inSection = false;
  size_t sectionStart = lines.size();  // the section's header line
  size_t lastContent = lines.size();   // its last non-blank line
  size_t commented = lines.size();     // a ";key=" line in it
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (SectionName(lines[i].body, name)) {
      if (inSection) break;  // the key is not in the section: add it there
      inSection = SameName(name, change.section);
      if (inSection) sectionStart = lastContent = i;
      continue;
    }
    if (!inSection) continue;
    if (!Trim(lines[i].body).empty()) lastContent = i;
    if (IsCommentedKey(lines[i].body, change.key) && commented == lines.size()) commented = i;
    if (!SameName(KeyName(lines[i].body), change.key)) continue;

    std::string_view body = lines[i].body;
    size_t valueStart = body.find_first_not_of(" \t", body.find('=') + 1);
    if (valueStart == std::string_view::npos) valueStart = body.size();
    size_t valueEnd = body.find_last_not_of(" \t") + 1;
    if (valueEnd < valueStart) valueEnd = valueStart;
    if (body.substr(valueStart, valueEnd - valueStart) == change.value) return std::string(text);
    size_t offset = static_cast<size_t>(body.data() - text.data());
    std::string out(text.substr(0, offset + valueStart));
    out += change.value;
    out += text.substr(offset + valueEnd);
    return out;
  }

  std::string added = change.key + "=" + change.value;
  if (sectionStart == lines.size()) {
    std::string out(text);
    if (!lines.empty() && lines.back().end.empty()) out += lineEnd;
    out += "[" + change.section + "]";
    out += lineEnd;
    out += added;
    out += lineEnd;
    return out;
  }
  size_t after = commented != lines.size() ? commented : lastContent;
  const Line& line = lines[after];
  size_t offset = static_cast<size_t>(line.body.data() - text.data()) + line.body.size() + line.end.size();
  std::string out(text.substr(0, offset));
  if (line.end.empty()) {
    // The last line had no line end: the added one has none either.
    out += lineEnd;
    out += added;
    return out;
  }
  out += added;
  out += line.end;
  out += text.substr(offset);
  return out;
}

}  // namespace

std::string EditSettingsText(std::string_view text, const std::vector<SettingChange>& changes) {
  std::string out(text);
  for (const SettingChange& change : changes) out = ApplyOne(out, change);
  return out;
}

}  // namespace tavrel
