#include "base/Ticks.h"

#include <chrono>
#include <thread>

namespace tavrel {

void Ticks::Sleep(int count) const { std::this_thread::sleep_for(std::chrono::milliseconds(ToMs(count))); }

void Ticks::SleepMs(int productMs) const { std::this_thread::sleep_for(std::chrono::milliseconds(ScaleMs(productMs))); }

}  // namespace tavrel
