#include "base/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrel {
namespace {

struct ThreadState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  unsigned exitCode = 0;
};

class PosixThread final : public WorkerThread {
 public:
  explicit PosixThread(std::function<unsigned()> body) : state_(std::make_shared<ThreadState>()) {
    thread_ = std::thread([state = state_, body = std::move(body)] {
      unsigned code = body();
      std::lock_guard<std::mutex> lock(state->mutex);
      state->exitCode = code;
      state->done = true;
      state->ended.notify_all();
    });
  }
  ~PosixThread() override {
    if (!thread_.joinable()) return;
    bool done;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      done = state_->done;
    }
    if (done) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  bool WaitFor(int timeoutMs) override {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state_->done; });
  }
  bool ExitCode(unsigned& code) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->done) code = state_->exitCode;
    return state_->done;
  }
  // A POSIX thread cannot be ended from outside safely; it ends by itself once it sees its
  // flag cleared.
  void Terminate() override {}

 private:
  std::shared_ptr<ThreadState> state_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<WorkerThread> WorkerThread::Start(std::function<unsigned()> body) {
  return std::make_unique<PosixThread>(std::move(body));
}

}  // namespace tavrel
