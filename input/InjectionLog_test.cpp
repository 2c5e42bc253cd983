#include "input/InjectionLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/testing/RecordingSupportLog.h"

namespace tavrel {
namespace {

using Texts = std::vector<std::string>;

// Outputs whose calls succeed or fail as the script says, failing with error 5.
struct ScriptedKeys final : KeyOutput {
  std::vector<bool>& script;
  size_t next = 0;
  explicit ScriptedKeys(std::vector<bool>& s) : script(s) {}
  std::uintptr_t MessageExtraInfo() override { return 0; }
  bool SendKeys(const KeyEvent*, int) override { return script[next++]; }
  std::uint32_t LastError() override { return 5; }
};
struct ScriptedTouch final : TouchOutput {
  std::vector<bool>& script;
  size_t next = 0;
  explicit ScriptedTouch(std::vector<bool>& s) : script(s) {}
  void Initialize() override {}
  bool Inject(int, const TouchContact (&)[2]) override { return script[next++]; }
  std::uint32_t LastError() override { return 5; }
};

// Only the turns are logged: the first failure after a success (or at the start) with its
// error, and the first success after a failure.
TEST(InjectionLog, TheFirstFailureAfterASuccessAndTheNextSuccessAreLogged) {
  std::vector<bool> script = {true, true, false, false, false, true, true, false};
  const char* const failed = "failed, error 5 (logged again only after a success)";
  {
    testing::RecordingSupportLog log;
    auto keys = LogKeyResults(std::make_unique<ScriptedKeys>(script), &log);
    KeyEvent event;
    for (size_t i = 0; i < script.size(); ++i) EXPECT_EQ(keys->SendKeys(&event, 1), script[i]);
    EXPECT_EQ(log.Texts(), (Texts{std::string("key injection: ") + failed, "key injection: working again",
                                  std::string("key injection: ") + failed}));
  }
  {
    testing::RecordingSupportLog log;
    auto touch = LogTouchResults(std::make_unique<ScriptedTouch>(script), &log);
    const TouchContact contacts[2] = {};
    for (size_t i = 0; i < script.size(); ++i) EXPECT_EQ(touch->Inject(1, contacts), script[i]);
    EXPECT_EQ(log.Texts(), (Texts{std::string("touch injection: ") + failed, "touch injection: working again",
                                  std::string("touch injection: ") + failed}));
  }
}

}  // namespace
}  // namespace tavrel
