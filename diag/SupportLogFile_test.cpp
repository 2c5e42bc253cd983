#include "diag/SupportLogFile.h"

#include <sstream>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"
#include "diag/testing/FakeLogClock.h"

namespace tavrel {
namespace {

using testing::FakeLogClock;
using testing::SampleTimeMs;
using testing::TempFolder;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct SupportLogFixture : ::testing::Test {
  TempFolder folder;
  std::string path = folder.File("tavrel.log");
  FakeLogClock* clock = new FakeLogClock;
  std::unique_ptr<SupportLogFile> log =
      std::make_unique<SupportLogFile>(std::unique_ptr<LogClock>(clock), CreateLogFile(), path);

  std::vector<std::string> FileLines() { return Lines(TempFolder::Read(path)); }
};

TEST_F(SupportLogFixture, EachLineCarriesTheTimeItWasAddedNotTheTimeItWasWritten) {
  clock->nowMs = SampleTimeMs;
  log->Write("first");
  clock->nowMs = SampleTimeMs + 1877;
  WriteLogLine(log.get(), "link end: %s, worker exit code %u", "link lost", 3u);
  clock->nowMs = SampleTimeMs + 3600000;  // written an hour later
  log->Drain();
  EXPECT_THAT(FileLines(), ::testing::ElementsAre("2026-12-15 06:39:18.123 first",
                                                  "2026-12-15 06:39:20.000 link end: link lost, worker exit code 3"));
}

TEST_F(SupportLogFixture, AChannelsLineIsWrittenOnlyWhenItChanged) {
  for (const char* text : {"a", "a", "b", "a", "a"}) log->Add(1, text);
  log->Add(2, "a");  // channels do not share their last text
  log->Write("same");
  log->Write("same");  // channel 0 writes everything
  log->Drain();
  log->Add(1, "a");  // still the last one after a drain
  log->Drain();
  std::vector<std::string> texts;
  for (const std::string& line : FileLines()) texts.push_back(line.substr(24));
  EXPECT_THAT(texts, ::testing::ElementsAre("a", "b", "a", "a", "same", "same"));
}

TEST_F(SupportLogFixture, LinesThatFoundTheQueueFullAreCountedInTheLog) {
  clock->nowMs = SampleTimeMs;
  const int extra = 7;
  for (int i = 0; i < int(LogQueue::SlotCount) + extra; ++i) log->Write("line " + std::to_string(i));
  clock->nowMs = SampleTimeMs + 5000;
  log->Drain();
  std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), LogQueue::SlotCount + 1);
  EXPECT_EQ(lines[LogQueue::SlotCount - 1], "2026-12-15 06:39:18.123 line 255");
  EXPECT_EQ(lines.back(), "2026-12-15 06:39:23.123 support log: 7 lines dropped (queue full)");

  // Counted once: the next drain has nothing to report.
  log->Write("after");
  log->Drain();
  lines = FileLines();
  EXPECT_EQ(lines.size(), LogQueue::SlotCount + 2);
  EXPECT_EQ(lines.back().substr(24), "after");
}

TEST_F(SupportLogFixture, TheWriterThreadWritesWhatWasAddedBeforeItsStop) {
  ASSERT_TRUE(log->Start(1));
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 100; ++i) WriteLogLine(log.get(), "writer %d line %d", w, i);
    });
  }
  for (std::thread& t : writers) t.join();
  ASSERT_TRUE(log->Stop(10000));
  std::vector<std::string> lines = FileLines();
  // Whatever did not fit was counted; nothing else is missing.
  int written = 0, dropped = 0;
  for (const std::string& line : lines) {
    if (line.find(" writer ") != std::string::npos) ++written;
    if (auto at = line.find("support log: "); at != std::string::npos) dropped += std::stoi(line.substr(at + 13));
  }
  EXPECT_EQ(written + dropped, 300);
  EXPECT_GT(written, 0);
}

TEST_F(SupportLogFixture, AnUnwritableFileChangesNothingForTheWriters) {
  std::filesystem::create_directory(folder.Path() / "tavrel.log");
  ASSERT_TRUE(log->Start(1));
  for (int i = 0; i < 1000; ++i) log->Write("nowhere to go");
  EXPECT_TRUE(log->Stop(10000));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "tavrel.log"));
}

}  // namespace
}  // namespace tavrel
