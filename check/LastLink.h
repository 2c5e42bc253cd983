#pragma once
// The last link in figures: when it began, how long it lasted, the frames that had an effect
// and the latency of each kind. Written at each link's end to the support log and to a small
// record beside the settings file, which the check's `link` item reads (from any process).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check/CheckReport.h"
#include "diag/LogClock.h"
#include "diag/SupportLog.h"
#include "receive/LinkLatency.h"
#include "settings/SettingsFile.h"

namespace tavrel {

inline constexpr char LastLinkFileName[] = "tavrel_link.txt";

struct LinkSummary {
  std::int64_t startMs = 0;  // ms since 1970 UTC
  std::int64_t durationMs = 0;
  std::uint32_t frames = 0;
  LatencyFigures touch;
  LatencyFigures key;
  LatencyFigures nmea;
  bool operator==(const LinkSummary&) const = default;
};

// The record's path: beside the settings file; empty without one.
std::string LastLinkPath(const std::string& iniPath);

// "start_ms=", "duration_ms=", "frames=" and "touch=", "key=", "nmea=" with count p50 p99 max
// in microseconds, one per line.
std::string LinkRecordText(const LinkSummary& summary);
// nullopt for a text that lacks a line or holds something that is no number.
std::optional<LinkSummary> ParseLinkRecord(std::string_view text);

// "touch 0.4/1.2/3.0 ms (120)" for each kind, "-" for a kind with no frame.
std::string LatencyText(const LinkSummary& summary);
// The support log's line: "link: 754 s, 12034 frames; p50/p99/max touch ..., key ..., nmea ...".
std::string LinkLogLine(const LinkSummary& summary);

// The connection worker's start and end of each link. Begin and End run on the worker thread
// before its first and after its last call; End writes the log line and the record.
class LastLinkRecorder {
 public:
  LastLinkRecorder(LinkLatency& latency, LogClock& clock, SettingsFileSteps& files, SupportLog* log)
      : latency_(latency), clock_(clock), files_(files), log_(log) {}
  // Where the record goes (empty: none); before the host thread starts.
  void SetRecordPath(std::string path) { path_ = std::move(path); }
  void Begin();
  LinkSummary End();

 private:
  LinkLatency& latency_;
  LogClock& clock_;
  SettingsFileSteps& files_;
  SupportLog* log_;
  std::string path_;
  std::int64_t startMs_ = 0;
};

// The `link` item: the record's figures, or none yet.
CheckLine CheckLink(SettingsFileSteps& files, const std::string& recordPath, LogClock& clock);

}  // namespace tavrel
