#include "linux/RetriedInput.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrel {

struct RetriedInput::State {
  InputMaker make;
  const Ticks& ticks;
  InputNotice notice;
  mutable std::mutex mutex;
  std::condition_variable stopped;
  bool stop = false;
  bool initialized = false;  // Initialize was asked of the touch before the device existed
  InputDevices devices;
  std::thread retry;

  State(InputMaker m, const Ticks& t, InputNotice n) : make(std::move(m)), ticks(t), notice(std::move(n)) {}

  // One try; true once the devices exist.
  bool TryMake() {
    std::string error;
    InputDevices made = make(error);
    if (!made.touch || !made.keys) {
      notice("input unavailable (" + error + "); trying again every " + std::to_string(RetryTicks) + " s");
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      devices = std::move(made);
      if (initialized) devices.touch->Initialize();
    }
    notice({});
    return true;
  }

  void Retry() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (stopped.wait_for(lock, std::chrono::milliseconds(ticks.ToMs(RetryTicks)), [this] { return stop; })) return;
      lock.unlock();
      bool made = TryMake();
      lock.lock();
      if (made) return;
    }
  }
};

namespace {

class RetriedTouch final : public TouchOutput {
 public:
  explicit RetriedTouch(std::shared_ptr<RetriedInput::State> state) : state_(std::move(state)) {}
  void Initialize() override;
  bool Inject(int count, const TouchContact (&contacts)[2]) override;

 private:
  std::shared_ptr<RetriedInput::State> state_;
};

class RetriedKeys final : public KeyOutput {
 public:
  explicit RetriedKeys(std::shared_ptr<RetriedInput::State> state) : state_(std::move(state)) {}
  std::uintptr_t MessageExtraInfo() override;
  bool SendKeys(const KeyEvent* events, int count) override;

 private:
  std::shared_ptr<RetriedInput::State> state_;
};

}  // namespace

void RetriedTouch::Initialize() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->initialized = true;
  if (state_->devices.touch) state_->devices.touch->Initialize();
}

bool RetriedTouch::Inject(int count, const TouchContact (&contacts)[2]) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->devices.touch && state_->devices.touch->Inject(count, contacts);
}

std::uintptr_t RetriedKeys::MessageExtraInfo() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->devices.keys ? state_->devices.keys->MessageExtraInfo() : 0;
}

bool RetriedKeys::SendKeys(const KeyEvent* events, int count) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->devices.keys && state_->devices.keys->SendKeys(events, count);
}

RetriedInput::RetriedInput(InputMaker make, const Ticks& ticks, InputNotice notice)
    : state_(std::make_shared<State>(std::move(make), ticks, std::move(notice))) {
  if (!state_->TryMake()) state_->retry = std::thread([state = state_] { state->Retry(); });
}

RetriedInput::~RetriedInput() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->stopped.notify_all();
  if (state_->retry.joinable()) state_->retry.join();
}

std::unique_ptr<TouchOutput> RetriedInput::Touch() { return std::make_unique<RetriedTouch>(state_); }
std::unique_ptr<KeyOutput> RetriedInput::Keys() { return std::make_unique<RetriedKeys>(state_); }

bool RetriedInput::Available() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->devices.touch != nullptr;
}

}  // namespace tavrel
