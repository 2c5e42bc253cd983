#pragma once
// An in-memory settings file for tests. It reads INI text the way the profile functions do:
// sections and keys without regard to case, blanks around names and values dropped, ';'
// comment lines, and CR, LF, CR LF or CR CR LF as line ends. Writes are recorded in order.
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/SettingsStore.h"

namespace tavrel {

class FakeSettingsStore final : public SettingsStore {
 public:
  explicit FakeSettingsStore(std::string_view iniText = {}) { Parse(iniText); }

  int ReadInt(std::string_view section, std::string_view key, int codeDefault) override {
    std::optional<std::string> value = Find(section, key);
    if (!value || value->empty()) return codeDefault;
    // A signed decimal number at the start of the value; none reads as 0.
    size_t i = 0;
    bool negative = false;
    if ((*value)[i] == '-' || (*value)[i] == '+') negative = (*value)[i++] == '-';
    long long number = 0;
    while (i < value->size() && std::isdigit(static_cast<unsigned char>((*value)[i])) && number < (1LL << 32)) {
      number = number * 10 + ((*value)[i++] - '0');
    }
    return static_cast<int>(static_cast<unsigned>(negative ? -number : number));
  }

  std::string ReadText(std::string_view section, std::string_view key, std::string_view codeDefault) override {
    std::optional<std::string> value = Find(section, key);
    if (!value) return std::string(codeDefault);
    return value->substr(0, 4095);
  }

  bool WriteInt(std::string_view section, std::string_view key, int value) override {
    writes.push_back({std::string(section), std::string(key), std::to_string(value)});
    if (failWrites) return false;
    written_.push_back({Lower(section), Lower(key), std::to_string(value)});
    return true;
  }

  struct Write {
    std::string section, key, value;
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;
  bool failWrites = false;

 private:
  struct Entry {
    std::string section, key, value;
  };

  static std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }

  static std::string Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
  }

  void Parse(std::string_view text) {
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = text.size();
      std::string line = Trim(text.substr(pos, end - pos));
      pos = end;
      while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) {
        // One line end: CR, LF, CR LF or CR CR LF; further ends are empty lines, which
        // carry nothing anyway.
        ++pos;
      }
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        size_t close = line.find(']');
        section =
            Lower(Trim(std::string_view(line).substr(1, close == std::string::npos ? std::string::npos : close - 1)));
        continue;
      }
      size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      entries_.push_back({section, Lower(Trim(std::string_view(line).substr(0, equals))),
                          Trim(std::string_view(line).substr(equals + 1))});
    }
  }

  std::optional<std::string> Find(std::string_view section, std::string_view key) const {
    std::string s = Lower(section), k = Lower(key);
    // The last write wins; among the file's lines the first one does, as in the profile
    // functions.
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
      if (it->section == s && it->key == k) return it->value;
    }
    for (const Entry& e : entries_) {
      if (e.section == s && e.key == k) return e.value;
    }
    return std::nullopt;
  }

  std::vector<Entry> entries_;
  std::vector<Entry> written_;
};

}  // namespace tavrel
