#include "diag/RotatingLogFile.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"
#include "diag/testing/FakeLogClock.h"

namespace tavrel {
namespace {

using testing::FakeLogClock;
using testing::SampleTimeMs;
using testing::TempFolder;

// The real file, with appends that fail on demand after writing their first bytes: a disk
// that fills up, or a drive pulled out, in the middle of a line.
class FailingLogFile final : public LogFile {
 public:
  bool Open(const std::string& path, std::uint64_t& size) override { return real_->Open(path, size); }
  bool OpenEmpty(const std::string& path) override { return real_->OpenEmpty(path); }
  bool Append(std::string_view bytes) override {
    if (!failing) return real_->Append(bytes);
    real_->Append(bytes.substr(0, partialBytes));
    return false;
  }
  bool Sync() override { return real_->Sync(); }
  void Close() override { real_->Close(); }
  bool Replace(const std::string& from, const std::string& to) override { return real_->Replace(from, to); }

  bool failing = false;
  std::size_t partialBytes = 0;

 private:
  std::unique_ptr<LogFile> real_ = CreateLogFile();
};

struct RotationFixture : ::testing::Test {
  TempFolder folder;
  std::string path = folder.File("tavrel.log");
  std::string older = path + ".1";
  std::unique_ptr<LogFile> file = CreateLogFile();
  FakeLogClock clock;
  RotationFixture() { clock.nowMs = SampleTimeMs; }
};

TEST_F(RotationFixture, AtTheLimitTheFileBecomesTheOlderOneAndANewOneStarts) {
  RotatingLogFile log(*file, clock, path, 30);
  EXPECT_TRUE(log.Write("0123456789\r\n"));  // 12 bytes
  EXPECT_TRUE(log.Write("abcdefghij\r\n"));  // 24
  EXPECT_FALSE(TempFolder::Exists(older));
  EXPECT_TRUE(log.Write("ABCDEFGHIJ\r\n"));  // would be 36: rotates first
  EXPECT_EQ(TempFolder::Read(older), "0123456789\r\nabcdefghij\r\n");
  EXPECT_EQ(TempFolder::Read(path), "ABCDEFGHIJ\r\n");

  // The next rotation replaces the older file.
  EXPECT_TRUE(log.Write("klmnopqrst\r\n"));
  EXPECT_TRUE(log.Write("uvwxyz0123\r\n"));
  EXPECT_EQ(TempFolder::Read(older), "ABCDEFGHIJ\r\nklmnopqrst\r\n");
  EXPECT_EQ(TempFolder::Read(path), "uvwxyz0123\r\n");
}

TEST_F(RotationFixture, WhatTheFileHeldAtTheStartCounts) {
  TempFolder::WriteBytes(path, std::string(25, '.'));
  TempFolder::WriteBytes(older, "older\r\n");
  {
    RotatingLogFile log(*file, clock, path, 30);
    EXPECT_TRUE(log.Write("1234\r\n"));  // 31 with what is there: a new file
  }
  EXPECT_EQ(TempFolder::Read(older), std::string(25, '.'));
  EXPECT_EQ(TempFolder::Read(path), "1234\r\n");

  // An earlier run's file under the limit is appended to.
  RotatingLogFile again(*file, clock, path, 30);
  EXPECT_TRUE(again.Write("5678\r\n"));
  EXPECT_EQ(TempFolder::Read(path), "1234\r\n5678\r\n");
}

TEST_F(RotationFixture, ALineLongerThanTheLimitStillGetsWritten) {
  RotatingLogFile log(*file, clock, path, 10);
  EXPECT_TRUE(log.Write("0123456789ABCDEF\r\n"));
  EXPECT_TRUE(log.Write("x\r\n"));
  EXPECT_EQ(TempFolder::Read(older), "0123456789ABCDEF\r\n");
  EXPECT_EQ(TempFolder::Read(path), "x\r\n");
}

TEST_F(RotationFixture, AnUnwritablePlaceLosesTheLinesUntilItCanBeWritten) {
  // The log's name taken by a folder; then a log in a folder that does not exist.
  std::filesystem::create_directory(folder.Path() / "tavrel.log");
  RotatingLogFile blocked(*file, clock, path, 100);
  EXPECT_FALSE(blocked.Write("lost\r\n"));
  EXPECT_FALSE(blocked.Write("lost too\r\n"));
  std::filesystem::remove(folder.Path() / "tavrel.log");
  EXPECT_TRUE(blocked.Write("kept\r\n"));
  EXPECT_EQ(TempFolder::Read(path),
            "2026-12-15 06:39:18.123 support log: 2 lines lost, the file could not be written\r\nkept\r\n");

  std::unique_ptr<LogFile> otherFile = CreateLogFile();
  RotatingLogFile nowhere(*otherFile, clock, folder.File("missing") + "/tavrel.log", 100);
  EXPECT_FALSE(nowhere.Write("lost\r\n"));
}

TEST_F(RotationFixture, FailedWritesAreCountedAndNoLineIsLeftWithoutItsEnd) {
  FailingLogFile failing;
  RotatingLogFile log(failing, clock, path, 1000);
  EXPECT_TRUE(log.Write("one\r\n"));
  failing.failing = true;
  failing.partialBytes = 3;
  EXPECT_FALSE(log.Write("two two\r\n"));  // "two" reaches the file
  EXPECT_FALSE(log.Write("three\r\n"));    // only the line end that "two" lacked goes
  failing.partialBytes = 0;
  EXPECT_FALSE(log.Write("four\r\n"));
  failing.failing = false;
  clock.nowMs = SampleTimeMs + 61000;
  EXPECT_TRUE(log.Write("five\r\n"));
  EXPECT_TRUE(log.Write("six\r\n"));
  EXPECT_EQ(TempFolder::Read(path),
            "one\r\ntwo\r\n"
            "2026-12-15 06:40:19.123 support log: 3 lines lost, the file could not be written\r\n"
            "five\r\nsix\r\n");
}

TEST_F(RotationFixture, WhileTheOlderFileIsHeldTheRenameIsTriedOnceAMinuteAndTheFileStaysUnderTwiceTheLimit) {
  // A folder with a file in it cannot be replaced by a rename, as a log held open by a viewer.
  std::filesystem::create_directories(folder.Path() / "tavrel.log.1" / "held");
  RotatingLogFile log(*file, clock, path, 30);
  const std::string line = "0123456789\r\n";                 // 12 bytes
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(log.Write(line));  // the rename fails at the third
  EXPECT_EQ(TempFolder::Read(path).size(), 60u);

  // Let go half a minute later: not tried again before the minute is over.
  clock.nowMs = SampleTimeMs + 30000;
  std::filesystem::remove_all(folder.Path() / "tavrel.log.1");
  // Twice the limit reached: the file starts afresh, saying why.
  EXPECT_TRUE(log.Write("ABCDEFGHIJ\r\n"));
  EXPECT_FALSE(TempFolder::Exists(older));
  const std::string afresh =
      "2026-12-15 06:39:48.123 support log: the file started afresh at 60 bytes: tavrel.log.1 could not be "
      "replaced\r\n";
  EXPECT_EQ(TempFolder::Read(path), afresh + "ABCDEFGHIJ\r\n");

  // A minute after the failure the rename is tried again, and works.
  clock.nowMs = SampleTimeMs + 60000;
  EXPECT_TRUE(log.Write("klmnopqrst\r\n"));
  EXPECT_EQ(TempFolder::Read(older), afresh + "ABCDEFGHIJ\r\n");
  EXPECT_EQ(TempFolder::Read(path), "klmnopqrst\r\n");
}

}  // namespace
}  // namespace tavrel
