#include "tools/carunit-sim/Script.h"

#include <charconv>

#include "tools/carunit-sim/HostFrames.h"

namespace tavrel::sim {

namespace {

constexpr int MaxDelayMs = 3600 * 1000;
constexpr int MaxRepeat = 100000;
// Long enough to wrap the host's 1024-byte frame buffer, short enough to stay a frame.
constexpr std::size_t MaxBody = 4096;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseInt(std::string_view text, int low, int high, int& out) {
  if (text.empty()) return false;
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  out = v;
  return true;
}

// "250", "250ms" or "2s".
bool ParseDelay(std::string_view text, int& ms) {
  int scale = 1;
  if (text.ends_with("ms")) {
    text.remove_suffix(2);
  } else if (text.ends_with("s")) {
    text.remove_suffix(1);
    scale = 1000;
  }
  int v;
  if (!ParseInt(text, 0, MaxDelayMs / scale, v)) return false;
  ms = v * scale;
  return true;
}

// A run of hex digit pairs ("61", "6100", "9F") appended byte by byte.
bool ParseHexRun(std::string_view token, std::vector<std::uint8_t>& out) {
  if (token.size() % 2) return false;
  for (std::size_t i = 0; i < token.size(); i += 2) {
    int hi = HexValue(token[i]), lo = HexValue(token[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool ParseLine(std::string_view line, int number, std::vector<Step>& out, std::string& why) {
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  auto tokens = Tokens(line);
  if (tokens.empty()) return true;

  Step step;
  step.line = number;
  step.note = "script line " + std::to_string(number);
  if (tokens[0] == "wait") {
    if (tokens.size() != 2 || !ParseDelay(tokens[1], step.delayMs)) {
      why = "wait takes one delay (e.g. wait 500ms)";
      return false;
    }
    step.kind = StepKind::Wait;
    out.push_back(std::move(step));
    return true;
  }

  int repeat = 1;
  bool markers = false;
  for (std::string_view t : tokens) {
    auto eq = t.find('=');
    std::string_view key = t.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : t.substr(eq + 1);
    if (key == "delay") {
      if (!ParseDelay(value, step.delayMs)) {
        why = "bad delay '" + std::string(value) + "' (milliseconds, or with ms or s)";
        return false;
      }
    } else if (t == "split") {
      step.splitAt = -1;  // in the middle, once the wire length is known
    } else if (key == "split") {
      if (!ParseInt(value, 1, 1 << 20, step.splitAt)) {
        why = "bad split '" + std::string(value) + "' (a byte count from 1)";
        return false;
      }
    } else if (t == "corrupt" || t == "corrupt-checksum") {
      step.corruptChecksum = true;
    } else if (key == "expect") {
      if (value == "none") {
        step.expectNoReply = true;
      } else if (IsHostFrameName(value)) {
        step.expect = value;
      } else {
        why = "expect needs a host frame name or none, not '" + std::string(value) + "'";
        return false;
      }
    } else if (key == "repeat") {
      if (!ParseInt(value, 1, MaxRepeat, repeat)) {
        why = "bad repeat '" + std::string(value) + "'";
        return false;
      }
    } else {
      if (markers || !ParseHexRun(t, step.body)) {
        why = markers ? "bytes after a marker: '" + std::string(t) + "'"
                      : "not a hex byte or marker: '" + std::string(t) + "'";
        return false;
      }
      continue;
    }
    markers = true;
  }
  if (step.body.empty()) {
    why = "no command byte";
    return false;
  }
  if (step.body.size() > MaxBody) {
    why = "more than " + std::to_string(MaxBody) + " body bytes";
    return false;
  }
  if (step.splitAt > 0 && static_cast<std::size_t>(step.splitAt) > step.body.size() + 4) {
    // The shortest wire form is the body plus 5 bytes; a split must leave bytes for the second write.
    why = "split=" + std::to_string(step.splitAt) + " leaves nothing for the second write";
    return false;
  }
  if (!step.expect.empty() && step.expectNoReply) {
    why = "expect given twice";
    return false;
  }
  for (int i = 0; i < repeat; ++i) out.push_back(step);
  return true;
}

}  // namespace

bool ParseScript(std::string_view text, std::vector<Step>& steps, std::string& error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Step> parsed;
  int number = 0;
  while (!text.empty()) {
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string why;
    if (!ParseLine(line, number, parsed, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  steps.insert(steps.end(), parsed.begin(), parsed.end());
  return true;
}

}  // namespace tavrel::sim
