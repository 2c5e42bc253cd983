#include "check/LastLink.h"

#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"
#include "check/CheckTexts.h"
#include "diag/testing/FakeLogClock.h"
#include "diag/testing/RecordingSupportLog.h"

namespace tavrel {
namespace {

using testing::FakeLogClock;
using testing::SampleTimeMs;

const LinkSummary Sample = {SampleTimeMs, 754321, 12034, {9000, 400, 1200, 3000}, {20, 150, 900, 900}, {0, 0, 0, 0}};

TEST(LastLink, TheRecordReadsBackAndAnythingElseIsNoRecord) {
  const std::string text = LinkRecordText(Sample);
  EXPECT_EQ(text,
            "start_ms=1797316758123\nduration_ms=754321\nframes=12034\ntouch=9000 400 1200 3000\nkey=20 150 900 900\n"
            "nmea=0 0 0 0\n");
  EXPECT_EQ(ParseLinkRecord(text), Sample);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ParseLinkRecord(crlf), Sample);
  for (const char* bad : {"", "start_ms=1\nduration_ms=2\nframes=3\ntouch=1 2 3 4\nkey=1 2 3 4\n",
                          "start_ms=x\nduration_ms=2\nframes=3\ntouch=1 2 3 4\nkey=1 2 3 4\nnmea=1 2 3 4\n",
                          "start_ms=1\nduration_ms=2\nframes=3\ntouch=1 2 3\nkey=1 2 3 4\nnmea=1 2 3 4\n",
                          "start_ms=1\nduration_ms=-2\nframes=3\ntouch=1 2 3 4\nkey=1 2 3 4\nnmea=1 2 3 4\n"}) {
    EXPECT_EQ(ParseLinkRecord(bad), std::nullopt) << bad;
  }
}

TEST(LastLink, FiguresInMillisecondsPerKind) {
  EXPECT_EQ(LatencyText(Sample), "touch 0.4/1.2/3.0 ms (9000), key 0.1/0.9/0.9 ms (20), nmea -");
  EXPECT_EQ(LinkLogLine(Sample),
            "link: 754 s, 12034 frames; latency p50/p99/max touch 0.4/1.2/3.0 ms (9000), key 0.1/0.9/0.9 ms (20), "
            "nmea -");
  EXPECT_EQ(LastLinkPath("C:\\Users\\u\\AppData\\Roaming\\Tavrel\\tavrel_config.ini"),
            "C:\\Users\\u\\AppData\\Roaming\\Tavrel\\tavrel_link.txt");
  EXPECT_EQ(LastLinkPath("/home/u/.config/tavrel/tavrel_config.ini"), "/home/u/.config/tavrel/tavrel_link.txt");
  EXPECT_EQ(LastLinkPath(""), "");
}

struct StepClock final : LatencyClock {
  std::int64_t now = 0;
  std::int64_t NowUs() override { return now; }
};

TEST(LastLink, TheRecorderWritesTheLogLineAndTheRecordTheCheckReads) {
  testing::TempFolder folder;
  std::unique_ptr<SettingsFileSteps> files = CreateSettingsFileSteps();
  const std::string path = LastLinkPath(folder.File("tavrel_config.ini"));
  FakeLogClock wall;
  wall.nowMs = SampleTimeMs;
  StepClock clock;
  LinkLatency latency(clock);
  testing::RecordingSupportLog log;
  LastLinkRecorder recorder(latency, wall, *files, &log);
  EXPECT_EQ(CheckLink(*files, path, wall), (CheckLine{CheckMark::None, "link", CheckText(TextId::CheckLinkNone)}));

  recorder.SetRecordPath(path);
  recorder.Begin();
  clock.now = 10;
  latency.Arrived();
  clock.now = 2010;
  latency.Effect(LatencyKind::Touch);
  clock.now = 65000000;
  const LinkSummary summary = recorder.End();
  EXPECT_EQ(summary, (LinkSummary{SampleTimeMs, 65000, 1, {1, 2000, 2000, 2000}, {}, {}}));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"link: 65 s, 1 frames; latency p50/p99/max touch 2.0/2.0/2.0 ms (1), "
                                                  "key -, nmea -"});
  EXPECT_EQ(CheckLink(*files, path, wall),
            (CheckLine{CheckMark::Ok, "link",
                       CheckText(TextId::CheckLinkLast,
                                 {"2026-12-15 06:39:18", "65", "1", "touch 2.0/2.0/2.0 ms (1), key -, nmea -"})}));
  // A record that cannot be written is said in the log; the check then shows the last one.
  recorder.SetRecordPath(folder.File("no-such-folder") + "/tavrel_link.txt");
  recorder.Begin();
  recorder.End();
  EXPECT_EQ(log.Texts().size(), 3u);
  EXPECT_EQ(CheckLink(*files, path, wall).mark, CheckMark::Ok);
}

}  // namespace
}  // namespace tavrel
