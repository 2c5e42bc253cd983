#include "diag/SupportLogFile.h"

#include <condition_variable>
#include <mutex>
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

// The fake clock, but the first thread to read it after Arm stops there until Release: a
// writer that has taken its queue slot and not yet filled it.
class StallingClock final : public LogClock {
 public:
  std::int64_t NowMs() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (armed_) {
      armed_ = false;
      stalled_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !stalled_; });
    }
    return fake.NowMs();
  }
  LocalTime LocalTimeAt(std::int64_t ms) override { return fake.LocalTimeAt(ms); }
  void Arm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
  }
  void WaitUntilStalled() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stalled_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_ = false;
    changed_.notify_all();
  }

  FakeLogClock fake;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false, stalled_ = false;
};

TEST(SupportLogFileStall, AWriterStoppedInItsSlotHoldsUpTheLogForASecondAtMost) {
  TempFolder folder;
  std::string path = folder.File("tavrel.log");
  auto* clock = new StallingClock;
  clock->fake.nowMs = SampleTimeMs;
  SupportLogFile log(std::unique_ptr<LogClock>(clock), CreateLogFile(), path);

  // A writer slow in its slot, then done within the second: its line comes first, as queued.
  clock->Arm();
  std::thread slow([&] { log.Write("slow"); });
  clock->WaitUntilStalled();
  log.Write("behind the slow one");
  log.Drain();
  EXPECT_EQ(TempFolder::Read(path), "");
  clock->Release();
  slow.join();
  log.Drain();

  // A writer that stays stopped: passed over after a second, and counted.
  clock->Arm();
  std::thread stopped([&] { log.Write("never filled"); });
  clock->WaitUntilStalled();
  for (int i = 0; i < 3; ++i) log.Write("behind " + std::to_string(i));
  log.Drain();
  clock->fake.nowMs = SampleTimeMs + SupportLogFile::StalledSlotMs;
  log.Drain();
  std::vector<std::string> texts;
  for (const std::string& line : Lines(TempFolder::Read(path))) texts.push_back(line.substr(24));
  EXPECT_THAT(texts, ::testing::ElementsAre("slow", "behind the slow one"));
  clock->fake.nowMs = SampleTimeMs + SupportLogFile::StalledSlotMs + 1;
  log.Drain();

  // The writer, if it ever goes on, finds its slot passed over; the queue goes on as before.
  clock->Release();
  stopped.join();
  log.Write("after");
  log.Drain();
  texts.clear();
  for (const std::string& line : Lines(TempFolder::Read(path))) texts.push_back(line.substr(24));
  EXPECT_THAT(
      texts, ::testing::ElementsAre("slow", "behind the slow one", "behind 0", "behind 1", "behind 2",
                                    "support log: 1 lines lost (a writer stopped before it filled its slot)", "after"));
}

TEST_F(SupportLogFixture, ACountdownIsLoggedAtItsStartAndItsEndNotEachSecond) {
  const std::int64_t start = SampleTimeMs;
  std::int64_t at = start;
  auto status = [&](int channel, const std::string& text) {
    clock->nowMs = at;
    log->Add(channel, text);
    at += 1000;
  };
  // Three tries of the search (10, 11 and 12 seconds), drained now and then as the writer does.
  for (int searchTry = 1; searchTry <= 3; ++searchTry) {
    for (int left = 9 + searchTry; left >= 1; --left) {
      status(1, "carUnitLine: 車載器:\t\t検索中..." + std::to_string(searchTry) + "回目 (あと " + std::to_string(left) +
                    " 秒待機)");
      if (left % 4 == 0) log->Drain();
    }
  }
  status(1, "carUnitLine: 車載器:\t\t[SPH-DA01]");
  // A countdown that another line interrupts: its part so far ends first, and the file keeps
  // its order.
  status(2, "hostLine: rfcomm ホスト:\t接続待ち...2回目(あと 10 秒待機)");
  status(2, "hostLine: rfcomm ホスト:\t接続待ち...2回目(あと 9 秒待機)");
  status(2, "hostLine: rfcomm ホスト:\t接続待ち...2回目(あと 8 秒待機)");
  status(0, "hands-free service restart: done");
  status(2, "hostLine: rfcomm ホスト:\t接続待ち...2回目(あと 7 秒待機)");
  status(2, "hostLine: rfcomm ホスト:\t待機中");
  log->Drain();
  EXPECT_THAT(FileLines(),
              ::testing::ElementsAre(
                  "2026-12-15 06:39:18.123 carUnitLine: 車載器:\t\t検索中...1回目 (あと 10 秒待機)",
                  "2026-12-15 06:39:50.123 carUnitLine: 車載器:\t\t検索中...3回目 (あと 1 秒待機) (ran 32.0 s, 31 "
                  "changes not logged)",
                  "2026-12-15 06:39:51.123 carUnitLine: 車載器:\t\t[SPH-DA01]",
                  "2026-12-15 06:39:52.123 hostLine: rfcomm ホスト:\t接続待ち...2回目(あと 10 秒待機)",
                  "2026-12-15 06:39:54.123 hostLine: rfcomm ホスト:\t接続待ち...2回目(あと 8 秒待機) (ran 2.0 s, 1 "
                  "changes not logged)",
                  "2026-12-15 06:39:55.123 hands-free service restart: done",
                  "2026-12-15 06:39:56.123 hostLine: rfcomm ホスト:\t接続待ち...2回目(あと 7 秒待機)",
                  "2026-12-15 06:39:57.123 hostLine: rfcomm ホスト:\t待機中"));
}

TEST_F(SupportLogFixture, ADayOfSearchingTakesTwoLines) {
  std::int64_t at = SampleTimeMs;
  int lines = 0;
  for (int searchTry = 1; at < SampleTimeMs + 86400000; ++searchTry) {
    for (int left = 9 + searchTry; left >= 1; --left, at += 1000) {
      clock->nowMs = at;
      char text[96];
      std::snprintf(text, sizeof text, "carUnitLine: 車載器:\t\t検索中...%d回目 (あと %d 秒待機)", searchTry, left);
      log->Add(1, text);
      if (++lines % 200 == 0) log->Drain();
    }
  }
  log->Write("Tavrel ends");
  log->Drain();
  std::vector<std::string> file = FileLines();
  ASSERT_EQ(file.size(), 3u);
  EXPECT_THAT(file[1], ::testing::HasSubstr("秒待機) (ran 86"));
  EXPECT_THAT(file[2], ::testing::EndsWith("Tavrel ends"));
}

TEST_F(SupportLogFixture, AFlushReturnsWithTheLinesInTheFile) {
  log->Flush();                     // no writer thread yet: returns at once
  ASSERT_TRUE(log->Start(600000));  // the writer would not look again for ten minutes
  log->Write("link end: link lost");
  log->Flush();
  std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(24), "link end: link lost");
  ASSERT_TRUE(log->Stop(10000));
}

}  // namespace
}  // namespace tavrel
