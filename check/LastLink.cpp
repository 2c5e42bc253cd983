#include "check/LastLink.h"

#include <charconv>
#include <cstdio>

#include "check/CheckTexts.h"

namespace tavrel {
namespace {

struct KindLine {
  const char* key;
  LatencyFigures LinkSummary::*figures;
};
constexpr KindLine Kinds[] = {{"touch", &LinkSummary::touch}, {"key", &LinkSummary::key}, {"nmea", &LinkSummary::nmea}};

// The value of "key=" in text, nullopt when no line starts with it.
std::optional<std::string_view> Value(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
      return line.substr(key.size() + 1);
    at = end + 1;
  }
  return std::nullopt;
}

// Whole numbers separated by single blanks, count of them exactly.
template <typename... Numbers>
bool ReadNumbers(std::string_view text, Numbers&... numbers) {
  bool ok = true;
  auto one = [&](auto& number) {
    if (!ok) return;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    ok = error == std::errc() && number >= 0;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  };
  (one(numbers), ...);
  return ok && text.empty();
}

std::string Milliseconds(std::int64_t micros) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(micros) / 1000.0);
  return text;
}

}  // namespace

std::string LastLinkPath(const std::string& iniPath) {
  const std::size_t slash = iniPath.find_last_of("\\/");
  if (iniPath.empty() || slash == std::string::npos) return {};
  return iniPath.substr(0, slash + 1) + LastLinkFileName;
}

std::string LinkRecordText(const LinkSummary& s) {
  std::string text = "start_ms=" + std::to_string(s.startMs) + "\nduration_ms=" + std::to_string(s.durationMs) +
                     "\nframes=" + std::to_string(s.frames) + "\n";
  for (const KindLine& kind : Kinds) {
    const LatencyFigures& f = s.*kind.figures;
    text += std::string(kind.key) + "=" + std::to_string(f.count) + " " + std::to_string(f.p50Us) + " " +
            std::to_string(f.p99Us) + " " + std::to_string(f.maxUs) + "\n";
  }
  return text;
}

std::optional<LinkSummary> ParseLinkRecord(std::string_view text) {
  LinkSummary s;
  auto start = Value(text, "start_ms"), duration = Value(text, "duration_ms"), frames = Value(text, "frames");
  if (!start || !duration || !frames || !ReadNumbers(*start, s.startMs) || !ReadNumbers(*duration, s.durationMs) ||
      !ReadNumbers(*frames, s.frames))
    return std::nullopt;
  for (const KindLine& kind : Kinds) {
    LatencyFigures& f = s.*kind.figures;
    auto line = Value(text, kind.key);
    if (!line || !ReadNumbers(*line, f.count, f.p50Us, f.p99Us, f.maxUs)) return std::nullopt;
  }
  return s;
}

std::string LatencyText(const LinkSummary& s) {
  std::string text;
  for (const KindLine& kind : Kinds) {
    const LatencyFigures& f = s.*kind.figures;
    if (!text.empty()) text += ", ";
    text += kind.key;
    if (f.count == 0) {
      text += " -";
      continue;
    }
    // Appended piece by piece: GCC 12 takes "literal" + std::string&& for an overlapping copy.
    text += ' ';
    text += Milliseconds(f.p50Us);
    text += '/';
    text += Milliseconds(f.p99Us);
    text += '/';
    text += Milliseconds(f.maxUs);
    text += " ms (";
    text += std::to_string(f.count);
    text += ')';
  }
  return text;
}

std::string LinkLogLine(const LinkSummary& s) {
  return "link: " + std::to_string(s.durationMs / 1000) + " s, " + std::to_string(s.frames) +
         " frames; latency p50/p99/max " + LatencyText(s);
}

void LastLinkRecorder::Begin() {
  startMs_ = clock_.NowMs();
  latency_.Begin();
}

LinkSummary LastLinkRecorder::End() {
  LinkSummary s;
  s.startMs = startMs_;
  s.durationMs = latency_.ElapsedUs() / 1000;
  s.frames = latency_.Frames();
  s.touch = latency_.Figures(LatencyKind::Touch);
  s.key = latency_.Figures(LatencyKind::Key);
  s.nmea = latency_.Figures(LatencyKind::Nmea);
  WriteLogLine(log_, "%s", LinkLogLine(s).c_str());
  if (!path_.empty() && !ReplaceFileAtomically(files_, path_, LinkRecordText(s)))
    WriteLogLine(log_, "link: the record %s could not be written", path_.c_str());
  return s;
}

CheckLine CheckLink(SettingsFileSteps& files, const std::string& recordPath, LogClock& clock) {
  std::string bytes;
  std::optional<LinkSummary> last;
  if (!recordPath.empty() && files.ReadAll(recordPath, bytes) == SettingsFileSteps::ReadResult::Read)
    last = ParseLinkRecord(bytes);
  if (!last) return {CheckMark::None, "link", CheckText(TextId::CheckLinkNone)};
  const LocalTime t = clock.LocalTimeAt(last->startMs);
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return {CheckMark::Ok, "link",
          CheckText(TextId::CheckLinkLast,
                    {when, std::to_string(last->durationMs / 1000), std::to_string(last->frames), LatencyText(*last)})};
}

}  // namespace tavrel
