#include "autostart/AutostartStateCache.h"

#include "base/WorkerThread.h"

namespace tavrel {
namespace {

std::uint64_t Byte(AutostartState state) { return static_cast<std::uint8_t>(state); }

}  // namespace

AutostartStateCache::AutostartStateCache(std::function<std::unique_ptr<LogonTask>()> createTask)
    : shared_(std::make_shared<Shared>()) {
  shared_->createTask = std::move(createTask);
}

void AutostartStateCache::Refresh() {
  if (shared_->reading.exchange(true)) return;
  // The thread is never waited for: its handle goes at once, and it ends when the read does.
  // What counts is the state at the call: a Set before the thread runs makes its read stale.
  auto thread = WorkerThread::Start([shared = shared_, generation = shared_->word.load() >> 8] {
    const AutostartState state = ReadAutostartState(*shared->createTask());
    std::uint64_t word = shared->word;
    while ((word >> 8) == generation && !shared->word.compare_exchange_weak(word, generation << 8 | Byte(state))) {
    }
    shared->reading = false;
    return 0u;
  });
  if (!thread) shared_->reading = false;
}

AutostartState AutostartStateCache::Last() const { return static_cast<AutostartState>(shared_->word.load() & 0xFF); }

void AutostartStateCache::Set(AutostartState state) {
  std::uint64_t word = shared_->word;
  while (!shared_->word.compare_exchange_weak(word, ((word >> 8) + 1) << 8 | Byte(state))) {
  }
}

}  // namespace tavrel
