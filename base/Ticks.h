#pragma once

namespace tavrel {

// Every wait the program measures in seconds (select time-outs, sleeps, polls, countdowns,
// the bounded waits for a thread to end) is a number of ticks. A tick is one second in the
// product; tests shorten it so that timing behaviour is checked by counting, not by waiting.
struct Ticks {
  int ms = 1000;

  int ToMs(int count) const { return ms * count; }
  // Sleeps count ticks (1000 ms each in the product).
  void Sleep(int count = 1) const;
  // Sleeps a duration the product gives in milliseconds, scaled like a tick.
  void SleepMs(int productMs) const;
  int ScaleMs(int productMs) const { return static_cast<int>(static_cast<long long>(productMs) * ms / 1000); }
};

}  // namespace tavrel
