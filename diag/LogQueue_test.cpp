#include "diag/LogQueue.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(LogQueue, LinesComeOutInOrderWithTheirTimeAndChannelUntilFull) {
  auto queue = std::make_unique<LogQueue>();
  for (std::size_t i = 0; i < LogQueue::SlotCount; ++i) {
    ASSERT_TRUE(queue->TryPush(1000 + i, static_cast<int>(i % 4), "line " + std::to_string(i))) << i;
  }
  EXPECT_FALSE(queue->TryPush(9, 0, "no room"));

  LogEntry entry;
  for (std::size_t i = 0; i < LogQueue::SlotCount; ++i) {
    ASSERT_TRUE(queue->TryPop(entry));
    EXPECT_EQ(entry.timeMs, static_cast<std::int64_t>(1000 + i));
    EXPECT_EQ(entry.channel, i % 4);
    EXPECT_EQ(entry.Text(), "line " + std::to_string(i));
    // Each slot taken makes room for one line more, round after round.
    ASSERT_TRUE(queue->TryPush(5000 + i, 0, "again " + std::to_string(i)));
  }
  for (std::size_t i = 0; i < LogQueue::SlotCount; ++i) {
    ASSERT_TRUE(queue->TryPop(entry));
    EXPECT_EQ(entry.Text(), "again " + std::to_string(i));
  }
  EXPECT_FALSE(queue->TryPop(entry));
}

TEST(LogQueue, ALongTextIsCutAtACharacter) {
  auto queue = std::make_unique<LogQueue>();
  std::string text = "x";
  while (text.size() < 3 * LogEntry::TextCapacity) text += "あ";
  ASSERT_TRUE(queue->TryPush(0, 0, text));
  LogEntry entry;
  ASSERT_TRUE(queue->TryPop(entry));
  EXPECT_LE(entry.length, LogEntry::TextCapacity);
  EXPECT_GT(entry.length, LogEntry::TextCapacity - 3);
  EXPECT_EQ(text.substr(0, entry.length), entry.Text());
  EXPECT_EQ((entry.length - 1) % 3, 0u) << "ends with a whole あ";
}

// A text of its own length for each line, so that a torn copy shows.
std::string WriterText(int writer, int line) {
  std::string text(static_cast<std::size_t>(10 + line % 300), static_cast<char>('a' + writer));
  text += ':';
  text += std::to_string(line);
  return text;
}

// Writers on several threads and one drainer at once: every line arrives once, whole, and in
// each writer's order; what found the queue full is refused, never lost silently.
TEST(LogQueue, ManyWritersOneDrainer) {
  constexpr int Writers = 4;
  constexpr int LinesEach = 20000;
  auto queue = std::make_unique<LogQueue>();
  std::vector<int> refused(Writers, 0);
  std::vector<std::thread> writers;
  for (int w = 0; w < Writers; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < LinesEach; ++i) {
        if (!queue->TryPush(i, w, WriterText(w, i))) ++refused[w];
      }
    });
  }
  std::vector<int> next(Writers, 0);
  std::vector<int> received(Writers, 0);
  int total = 0;
  bool torn = false, outOfOrder = false;
  auto drain = [&] {
    LogEntry entry;
    while (queue->TryPop(entry)) {
      int w = entry.channel;
      int i = static_cast<int>(entry.timeMs);
      torn |= entry.Text() != WriterText(w, i);
      outOfOrder |= i < next[w];
      next[w] = i + 1;
      ++received[w];
      ++total;
    }
  };
  std::atomic<bool> writing{true};
  std::thread joiner([&] {
    for (std::thread& t : writers) t.join();
    writing = false;
  });
  while (writing) drain();
  joiner.join();
  drain();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(outOfOrder);
  for (int w = 0; w < Writers; ++w) EXPECT_EQ(received[w] + refused[w], LinesEach) << w;
  EXPECT_GT(total, 0);
}

}  // namespace
}  // namespace tavrel
