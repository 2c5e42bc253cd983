#include "diag/RotatingLogFile.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"

namespace tavrel {
namespace {

using testing::TempFolder;

struct RotationFixture : ::testing::Test {
  TempFolder folder;
  std::string path = folder.File("tavrel.log");
  std::string older = path + ".1";
  std::unique_ptr<LogFile> file = CreateLogFile();
};

TEST_F(RotationFixture, AtTheLimitTheFileBecomesTheOlderOneAndANewOneStarts) {
  RotatingLogFile log(*file, path, 30);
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
    RotatingLogFile log(*file, path, 30);
    EXPECT_TRUE(log.Write("1234\r\n"));  // 31 with what is there: a new file
  }
  EXPECT_EQ(TempFolder::Read(older), std::string(25, '.'));
  EXPECT_EQ(TempFolder::Read(path), "1234\r\n");

  // An earlier run's file under the limit is appended to.
  RotatingLogFile again(*file, path, 30);
  EXPECT_TRUE(again.Write("5678\r\n"));
  EXPECT_EQ(TempFolder::Read(path), "1234\r\n5678\r\n");
}

TEST_F(RotationFixture, ALineLongerThanTheLimitStillGetsWritten) {
  RotatingLogFile log(*file, path, 10);
  EXPECT_TRUE(log.Write("0123456789ABCDEF\r\n"));
  EXPECT_TRUE(log.Write("x\r\n"));
  EXPECT_EQ(TempFolder::Read(older), "0123456789ABCDEF\r\n");
  EXPECT_EQ(TempFolder::Read(path), "x\r\n");
}

TEST_F(RotationFixture, AnUnwritablePlaceLosesTheLinesUntilItCanBeWritten) {
  // The log's name taken by a folder; then a log in a folder that does not exist.
  std::filesystem::create_directory(folder.Path() / "tavrel.log");
  RotatingLogFile blocked(*file, path, 100);
  EXPECT_FALSE(blocked.Write("lost\r\n"));
  EXPECT_FALSE(blocked.Write("lost too\r\n"));
  std::filesystem::remove(folder.Path() / "tavrel.log");
  EXPECT_TRUE(blocked.Write("kept\r\n"));
  EXPECT_EQ(TempFolder::Read(path), "kept\r\n");

  std::unique_ptr<LogFile> otherFile = CreateLogFile();
  RotatingLogFile nowhere(*otherFile, folder.File("missing") + "/tavrel.log", 100);
  EXPECT_FALSE(nowhere.Write("lost\r\n"));
}

}  // namespace
}  // namespace tavrel
