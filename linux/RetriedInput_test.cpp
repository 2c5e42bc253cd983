// Touch and keys while /dev/uinput cannot be opened: dropped, said in the notice, tried again
// every RetryTicks, and working from the try that succeeds.
#include "linux/RetriedInput.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

struct CountingTouch final : TouchOutput {
  explicit CountingTouch(std::atomic<int>& injected, std::atomic<int>& initialized)
      : injected(injected), initialized(initialized) {}
  void Initialize() override { ++initialized; }
  bool Inject(int, const TouchContact (&)[2]) override { return ++injected > 0; }
  std::atomic<int>& injected;
  std::atomic<int>& initialized;
};
struct CountingKeys final : KeyOutput {
  explicit CountingKeys(std::atomic<int>& sent) : sent(sent) {}
  std::uintptr_t MessageExtraInfo() override { return 7; }
  bool SendKeys(const KeyEvent*, int count) override { return (sent += count) > 0; }
  std::atomic<int>& sent;
};

struct Rig {
  // The maker fails `failures` times, then makes both devices. A held rig's tries after the
  // first wait until Release, so that what the test sees before then cannot race a retry.
  explicit Rig(int failures, bool held = false) : failuresLeft(failures) {
    if (!held) Release();
  }
  void Release() { released.set_value(); }
  InputMaker Maker() {
    return [this](std::string& error) {
      if (++tries > 1) gate.wait();
      InputDevices made;
      if (failuresLeft-- > 0) {
        error = "/dev/uinput: No such file or directory";
        return made;
      }
      made.touch = std::make_unique<CountingTouch>(injected, initialized);
      made.keys = std::make_unique<CountingKeys>(sent);
      return made;
    };
  }
  InputNotice Notice() {
    return [this](const std::string& notice) {
      std::lock_guard<std::mutex> lock(mutex);
      notices.push_back(notice);
    };
  }
  std::vector<std::string> Notices() {
    std::lock_guard<std::mutex> lock(mutex);
    return notices;
  }

  std::atomic<int> failuresLeft, tries{0}, injected{0}, initialized{0}, sent{0};
  std::mutex mutex;
  std::vector<std::string> notices;
  std::promise<void> released;
  std::shared_future<void> gate = released.get_future().share();
  Ticks ticks{5};
};

bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

TEST(RetriedInput, AtOnceWhenUinputOpens) {
  Rig rig(0);
  RetriedInput input(rig.Maker(), rig.ticks, rig.Notice());
  EXPECT_TRUE(input.Available());
  EXPECT_EQ(rig.tries, 1);
  EXPECT_THAT(rig.Notices(), testing::ElementsAre(""));
  TouchContact contacts[2] = {};
  EXPECT_TRUE(input.Touch()->Inject(1, contacts));
  KeyEvent key{};
  EXPECT_TRUE(input.Keys()->SendKeys(&key, 1));
  EXPECT_EQ(input.Keys()->MessageExtraInfo(), 7u);
}

TEST(RetriedInput, DroppedAndSaidUntilATrySucceeds) {
  Rig rig(3, true);
  RetriedInput input(rig.Maker(), rig.ticks, rig.Notice());
  std::unique_ptr<TouchOutput> touch = input.Touch();
  std::unique_ptr<KeyOutput> keys = input.Keys();
  touch->Initialize();  // before the device exists: passed on once it does
  TouchContact contacts[2] = {};
  KeyEvent key{};
  EXPECT_FALSE(input.Available());
  EXPECT_FALSE(touch->Inject(1, contacts));
  EXPECT_FALSE(keys->SendKeys(&key, 1));
  rig.Release();
  ASSERT_TRUE(Eventually([&] { return input.Available(); }));
  EXPECT_EQ(rig.tries, 4);
  const std::string unavailable = "input unavailable (/dev/uinput: No such file or directory); trying again every 10 s";
  EXPECT_THAT(rig.Notices(), testing::ElementsAre(unavailable, unavailable, unavailable, ""));
  EXPECT_EQ(rig.initialized, 1);
  EXPECT_TRUE(touch->Inject(1, contacts));
  EXPECT_TRUE(keys->SendKeys(&key, 1));
  EXPECT_EQ(rig.injected, 1);
  EXPECT_EQ(rig.sent, 1);
}

TEST(RetriedInput, TriesEveryTenTicksAndStopsWithTheProgram) {
  Rig rig(1000);
  Ticks slow{1000};  // the product's tick: no second try within the test
  auto started = std::chrono::steady_clock::now();
  {
    RetriedInput input(rig.Maker(), slow, rig.Notice());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(rig.tries, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));  // the end did not wait 10 s
}

}  // namespace
}  // namespace tavrel
