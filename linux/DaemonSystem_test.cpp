// tavreld's parts as CreateDaemonSystem wires them, with the test's own input maker in place of
// /dev/uinput: a device that appears after the start (tried again each RetryTicks, the status
// and the log saying so), one that never appears, and one there from the start.
#include "linux/DaemonSystem.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Texts.h"
#include "base/testing/WaitUntil.h"
#include "diag/testing/RecordingSupportLog.h"

namespace tavrel {
namespace {

using testing::WaitUntil;

struct Notifier final : ServiceNotifier {
  void Notify(std::string_view state) override {
    std::lock_guard<std::mutex> lock(mutex);
    states.emplace_back(state);
  }
  void PrintLine(std::string_view line) override {
    std::lock_guard<std::mutex> lock(mutex);
    lines.emplace_back(line);
  }
  std::string LastStatus() {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto s = states.rbegin(); s != states.rend(); ++s)
      if (s->starts_with("STATUS=")) return *s;
    return {};
  }
  bool Printed(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::mutex mutex;
  std::vector<std::string> states, lines;
};

struct Touch final : TouchOutput {
  explicit Touch(std::atomic<int>& injected) : injected(injected) {}
  void Initialize() override {}
  bool Inject(int, const TouchContact (&)[2]) override { return ++injected > 0; }
  std::atomic<int>& injected;
};
struct Keys final : KeyOutput {
  std::uintptr_t MessageExtraInfo() override { return 0; }
  bool SendKeys(const KeyEvent*, int) override { return true; }
};

constexpr const char* Unavailable =
    "input unavailable (/dev/uinput: No such file or directory); trying again every 10 s";

TEST(DaemonSystem, InputFromTheMakerTheCallerHandsOver) {
  struct Case {
    const char* name;
    int failures;  // tries that fail before one makes the devices
    bool appears;
  } cases[] = {
      {"present at the start", 0, true},
      {"missing, then present", 3, true},
      {"always missing", 1 << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notifier notifier;
    SharedFlags flags;
    ServiceStatusPanel panel(notifier, flags);
    testing::RecordingSupportLog log;
    std::atomic<int> tries{0}, injected{0};
    DaemonFactories factories;
    factories.input = [&, left = c.failures](std::string& error) mutable {
      ++tries;
      InputDevices made;
      if (left-- > 0) {
        error = "/dev/uinput: No such file or directory";
        return made;
      }
      made.touch = std::make_unique<Touch>(injected);
      made.keys = std::make_unique<Keys>();
      return made;
    };
    const Ticks ticks{5};
    DaemonSystem system = CreateDaemonSystem({1, 22, true}, panel, panel, ticks, &log, factories);
    TouchContact contacts[2] = {};
    if (c.appears) {
      ASSERT_TRUE(WaitUntil([&] { return system.input->Available(); }));
      // The retry says so just after it has published the devices.
      const std::string available(Text(TextId::DaemonInputAvailable));
      if (c.failures > 0) {
        ASSERT_TRUE(WaitUntil([&] { return notifier.Printed(available); }));
      }
      EXPECT_EQ(tries, c.failures + 1);  // each try asks the maker anew
      EXPECT_TRUE(system.touch->Inject(1, contacts));
      EXPECT_EQ(injected, 1);
      EXPECT_EQ(notifier.LastStatus().find("input unavailable"), std::string::npos) << notifier.LastStatus();
      EXPECT_EQ(notifier.Printed(available), c.failures > 0);
    } else {
      ASSERT_TRUE(WaitUntil([&] { return tries >= 4; }));
      EXPECT_FALSE(system.input->Available());
      EXPECT_FALSE(system.touch->Inject(1, contacts));
      EXPECT_NE(notifier.LastStatus().find(Unavailable), std::string::npos) << notifier.LastStatus();
      EXPECT_FALSE(notifier.Printed(std::string(Text(TextId::DaemonInputAvailable))));
    }
    system.input.reset();  // the retry ends with it
    // The log says it once per outage, however many tries.
    const std::vector<std::string> texts = log.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(Unavailable)), c.failures > 0 ? 1 : 0)
        << ::testing::PrintToString(texts);
  }
}

}  // namespace
}  // namespace tavrel
