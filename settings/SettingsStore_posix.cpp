// The settings file on Linux, read the way the Windows profile functions read it: sections
// and keys without regard to case, blanks around names and values dropped, ';' comment lines,
// CR, LF, CR LF or CR CR LF as line ends, the first of two equal keys. The file is read again
// for every key, as the profile functions do. tavreld never writes it.
#include "settings/SettingsStore.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/AsciiText.h"

namespace tavrel {
namespace {

constexpr std::size_t MaxValueLength = 4095;

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      std::size_t close = line.find(']');
      inSection =
          SameName(Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)), section);
      continue;
    }
    std::size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    if (SameName(Trim(line.substr(0, equals)), key)) return std::string(Trim(line.substr(equals + 1)));
  }
  return std::nullopt;
}

class FileSettingsStore final : public SettingsStore {
 public:
  explicit FileSettingsStore(std::string path) : path_(std::move(path)) {}

  int ReadInt(std::string_view section, std::string_view key, int codeDefault) override {
    std::optional<std::string> value = Find(section, key);
    if (!value || value->empty()) return codeDefault;
    // A signed decimal number at the start of the value, wrapping to 32 bits; none reads as 0.
    std::size_t i = 0;
    bool negative = false;
    if ((*value)[0] == '-' || (*value)[0] == '+') negative = (*value)[i++] == '-';
    unsigned number = 0;
    while (i < value->size() && std::isdigit(static_cast<unsigned char>((*value)[i]))) {
      number = number * 10 + static_cast<unsigned>((*value)[i++] - '0');
    }
    return static_cast<int>(negative ? 0u - number : number);
  }

  std::string ReadText(std::string_view section, std::string_view key, std::string_view codeDefault) override {
    std::optional<std::string> value = Find(section, key);
    if (!value) return std::string(codeDefault);
    return value->substr(0, MaxValueLength);
  }

  bool WriteInt(std::string_view, std::string_view, int) override { return false; }

 private:
  std::optional<std::string> Find(std::string_view section, std::string_view key) const {
    if (path_.empty()) return std::nullopt;
    std::ifstream file(path_, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return FindValue(text, section, key);
  }

  std::string path_;
};

}  // namespace

std::unique_ptr<SettingsStore> CreateSettingsStore(const std::string& iniPath) {
  return std::make_unique<FileSettingsStore>(iniPath);
}

}  // namespace tavrel
