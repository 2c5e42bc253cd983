#include "input/KeyInjector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/testing/RecordingKeyOutput.h"
#include "link/testing/CarUnitFrames.h"
#include "link/testing/RecordingFrameSender.h"

namespace tavrel {
namespace {

constexpr std::uint16_t VkF11 = 0x7A;
constexpr std::uint16_t VkF12 = 0x7B;
constexpr std::uint8_t LongPress[] = {0x9F, 0x02, 0x52, 0x00, 0x00, 0x52, 0x9F, 0x03};

struct Key {
  std::uint16_t vk;
  std::uint32_t flags;
  bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Key& k) {
  return out << std::hex << "{vk " << k.vk << " flags " << k.flags << "}";
}

std::vector<Key> Keys(const std::vector<KeyEvent>& events) {
  std::vector<Key> keys;
  for (const KeyEvent& e : events) keys.push_back({e.virtualKey, e.flags});
  return keys;
}

const std::vector<Key> MenuChord = {
    {VkLeftAlt, 1}, {VkLeftCtrl, 1},  {VkLeftShift, 1}, {VkF11, 0},
    {VkF11, 2},     {VkLeftShift, 3}, {VkLeftCtrl, 3},  {VkLeftAlt, 3},
};
const std::vector<Key> BackChord = {
    {VkLeftAlt, 1}, {VkLeftCtrl, 1},  {VkLeftShift, 1}, {VkF12, 0},
    {VkF12, 2},     {VkLeftShift, 3}, {VkLeftCtrl, 3},  {VkLeftAlt, 3},
};
const std::vector<Key> WinTap = {{VkLeftWin, 0}, {VkLeftWin, 2}};

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ParseKeyChordCode, Texts) {
  struct Case {
    std::string text;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"0111007A", 0x0111007A},
      {" 0111007b ", 0x0111007B},
      {"\t0111007B\r\n", 0x0111007B},
      // Full-width spaces (U+3000) count as white space, mixed with ASCII ones too.
      {"\u3000"
       "0111007A"
       "\u3000",
       0x0111007A},
      {"\u3000 \u3000\t7A \u3000\r\n", 0x7A},
      {"\u3000", 0},
      {"\u3000\u3000", 0},
      {"7A\u3000"
       "7A",
       0},
      // Only the whole sequence is a space: parts of it, or other full-width characters, are not.
      {"\xE3\x80"
       "7A",
       0},
      {"7A\xE3\x80", 0},
      {"7A\x80\x80", 0},
      {"\u3001"
       "7A",
       0},
      {"\uFF17\uFF21", 0},  // full-width digits "７Ａ"
      {"7A", 0x7A},
      {"ffffffff", 0xFFFFFFFF},
      {"", 0},
      {"   ", 0},
      {"0111 007A", 0},
      {"0x0111007A", 0},
      {"0111007G", 0},
      {"-7A", 0},
      {"7A;", 0},
      // More digits than the code holds: invalid, not the last eight.
      {"10111007A", 0},
      {"000000007A", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseKeyChordCode(c.text), c.code) << '"' << c.text << '"';
  }
}

struct Fixture {
  RecordingKeyOutput out;
  ButtonState buttons;
  KeyInjector keys{out, buttons};
  testing::RecordingFrameSender link;

  // A button command as dispatch stores it: the body, then its checksum.
  void Send(const std::vector<std::uint8_t>& body) {
    const std::vector<std::uint8_t> stored = testing::StoredFrame(body);
    keys.HandleButtonCommand(stored.data(), static_cast<int>(body.size()), link);
  }
  void Home(std::uint8_t state) { Send({0x41, 0x00, state}); }
  void Menu(std::uint8_t state) { Send({0x41, 0x02, 0x01, state}); }
  void Back(std::uint8_t state) { Send({0x41, 0x02, 0x02, state}); }
  void BackHolds(int n) {
    for (int i = 0; i < n; ++i) Back(2);
  }
};

TEST(KeyChord, EventLists) {
  struct Case {
    std::uint32_t code;
    std::vector<Key> events;
  };
  const Case cases[] = {
      {0x0111007A, MenuChord},
      // Shift+A: the Shift events carry the extended-key flag, the main key never does.
      {0x00010041, {{VkLeftShift, 1}, {0x41, 0}, {0x41, 2}, {VkLeftShift, 3}}},
      {0x01100041, {{VkLeftAlt, 1}, {VkLeftCtrl, 1}, {0x41, 0}, {0x41, 2}, {VkLeftCtrl, 3}, {VkLeftAlt, 3}}},
      // Even modifier digits and the top digit are not looked at.
      {0x2E0E007B, {{VkF12, 0}, {VkF12, 2}}},
      {0x1001007A, {{VkLeftShift, 1}, {VkF11, 0}, {VkF11, 2}, {VkLeftShift, 3}}},
      // An invalid settings text gives code 0: virtual key 0 down and up.
      {0, {{0, 0}, {0, 2}}},
      // All sixteen low bits are the key.
      {0x0000ABCD, {{0xABCD, 0}, {0xABCD, 2}}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.keys.SetChordCodes(c.code, 0);
    f.keys.SendKeyChord(1);
    EXPECT_EQ(Keys(f.out.events), c.events) << std::hex << c.code;
    // One SendInput call for the whole chord: a desktop switch cannot split it.
    EXPECT_EQ(f.out.calls, std::vector<int>{static_cast<int>(c.events.size())}) << std::hex << c.code;
    // One extra-information value for the whole chord.
    for (const KeyEvent& e : f.out.events) EXPECT_EQ(e.extraInfo, 0x100u);
    EXPECT_EQ(f.out.nextExtraInfo, 0x101u);
  }
}

TEST(KeyChord, WhichSelectsTheChord) {
  Fixture f;
  f.keys.SendKeyChord(2);
  EXPECT_EQ(Keys(f.out.events), BackChord);
  f.out.events.clear();
  for (int which : {0, 3, -1}) f.keys.SendKeyChord(which);
  EXPECT_TRUE(f.out.events.empty());
}

TEST(KeyChord, TapKeyFetchesExtraInfoPerEvent) {
  Fixture f;
  f.keys.TapKey(VkLeftWin);
  const std::vector<KeyEvent> expected = {{VkLeftWin, 0, 0x100}, {VkLeftWin, 2, 0x101}};
  EXPECT_EQ(f.out.events, expected);
  EXPECT_EQ(f.out.calls, std::vector<int>{2});  // down and up in one call
}

TEST(ButtonCommand, Sequences) {
  struct Case {
    const char* name;
    void (*run)(Fixture&);
    std::vector<Key> keys;
    int frames;
    ButtonState after;  // last, home, menu, back
    int holdCount;
  };
  const Case cases[] = {
      {"menu press, release", [](Fixture& f) { f.Menu(1), f.Menu(0xFF); }, MenuChord, 0, {0xFF, 0, 0xFF, 0}, 0},
      {"menu release without press clears the hold count",
       [](Fixture& f) { f.Back(1), f.BackHolds(5), f.Menu(0xFF); },
       {},
       0,
       {2, 0, 0xFF, 2},
       0},
      {"back press, 99 holds, release",
       [](Fixture& f) { f.Back(1), f.BackHolds(99), f.Back(0xFF); },
       BackChord,
       0,
       {0xFF, 0, 0, 0xFF},
       0},
      {"back press, 100 holds, release",
       [](Fixture& f) { f.Back(1), f.BackHolds(100), f.Back(0xFF); },
       {},
       1,
       {0xFF, 0, 0, 0xFF},
       0},
      {"holds beyond 100 send nothing more",
       [](Fixture& f) { f.Back(1), f.BackHolds(103); },
       {},
       1,
       {0xFF, 0, 0, 2},
       103},
      {"a new press does not clear the hold count",
       [](Fixture& f) { f.Back(1), f.BackHolds(60), f.Back(1), f.BackHolds(40); },
       {},
       1,
       {0xFF, 0, 0, 2},
       100},
      {"back release without own press", [](Fixture& f) { f.Menu(1), f.Back(0xFF); }, {}, 0, {1, 0, 1, 0xFF}, 0},
      {"home twice", [](Fixture& f) { f.Home(1), f.Home(1); }, WinTap + WinTap, 0, {0, 1, 0, 0}, 0},
      {"home after a menu chord taps only the second time",
       [](Fixture& f) { f.Menu(1), f.Menu(0xFF), f.Home(1), f.Home(1); },
       MenuChord + WinTap,
       0,
       {0, 1, 0xFF, 0},
       0},
      {"home after a long press taps only the second time",
       [](Fixture& f) { f.Back(1), f.BackHolds(100), f.Home(1), f.Home(1); },
       WinTap,
       1,
       {0, 1, 0, 2},
       0},
      {"menu, home, menu: neither tap nor chord",
       [](Fixture& f) { f.Menu(1), f.Home(1), f.Menu(0xFF); },
       {},
       0,
       {0, 1, 0xFF, 0},
       0},
      {"home press with a pending press clears the hold count",
       [](Fixture& f) { f.Back(1), f.BackHolds(5), f.Home(1); },
       {},
       0,
       {0, 1, 0, 2},
       0},
      {"home release keeps the hold count",
       [](Fixture& f) { f.Back(1), f.BackHolds(5), f.Home(0xFF); },
       {},
       0,
       {0, 0xFF, 0, 2},
       5},
      {"other states are only stored",
       [](Fixture& f) { f.Menu(1), f.Menu(7), f.Back(0), f.Menu(2); },
       {},
       0,
       {1, 0, 2, 0},
       0},
      {"ignored commands change nothing",
       [](Fixture& f) {
         f.Menu(1), f.Send({0x41, 0x05, 0x01}), f.Send({0x41, 0x01, 0x01, 0xFF}), f.Send({0x41, 0x02, 0x03, 0xFF}),
             f.Send({0x41, 0x02, 0x00, 0xFF});
       },
       {},
       0,
       {1, 0, 1, 0},
       0},
      // Body length 3 in group 2: the checksum (41^02^01 = 42) is the state.
      {"menu with body length 3",
       [](Fixture& f) {
         f.Menu(1), f.Send({0x41, 0x02, 0x01});
       },
       {},
       0,
       {1, 0, 0x42, 0},
       0},
      // Body length 4 in group 0: byte 3 is not read.
      {"home with body length 4",
       [](Fixture& f) {
         f.Send({0x41, 0x00, 0x01, 0xFF});
       },
       WinTap,
       0,
       {0, 1, 0, 0},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.run(f);
    EXPECT_EQ(Keys(f.out.events), c.keys);
    ASSERT_EQ(static_cast<int>(f.link.Sent().size()), c.frames);
    for (const auto& frame : f.link.Sent()) {
      EXPECT_EQ(frame, std::vector<std::uint8_t>(std::begin(LongPress), std::end(LongPress)));
    }
    EXPECT_EQ(f.buttons.last, c.after.last);
    EXPECT_EQ(f.buttons.home, c.after.home);
    EXPECT_EQ(f.buttons.menu, c.after.menu);
    EXPECT_EQ(f.buttons.back, c.after.back);
    EXPECT_EQ(f.keys.BackHoldCount(), c.holdCount);
  }
}

TEST(ButtonCommand, LongPressFrameAtTheHundredthHold) {
  Fixture f;
  f.Back(1);
  f.BackHolds(99);
  EXPECT_TRUE(f.link.Sent().empty());
  EXPECT_EQ(f.buttons.last, 2);
  f.BackHolds(1);
  EXPECT_EQ(f.link.Sent().size(), 1u);
  EXPECT_EQ(f.buttons.last, 0xFF);
}

TEST(ButtonCommand, ChordsUseTheStoredCodes) {
  Fixture f;
  f.keys.SetChordCodes(0x00010041, 0x0000007B);
  f.Menu(1), f.Menu(0xFF), f.Back(1), f.Back(0xFF);
  const std::vector<Key> expected = {{VkLeftShift, 1}, {0x41, 0}, {0x41, 2}, {VkLeftShift, 3}, {VkF12, 0}, {VkF12, 2}};
  EXPECT_EQ(Keys(f.out.events), expected);
}

TEST(MediaCommand, Codes) {
  struct Case {
    std::uint8_t code;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {0, {{VkMediaPlayPause, 0}, {VkMediaPlayPause, 2}}},
      {3, {{VkMediaNextTrack, 0}, {VkMediaNextTrack, 2}}},
      {4, {{VkMediaPrevTrack, 0}, {VkMediaPrevTrack, 2}}},
      {1, {}},
      {2, {}},
      {5, {}},
      {0xFF, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Menu(1);
    const std::uint8_t body[] = {0x51, 0x07, c.code, 0x00};
    f.keys.HandleMediaCommand(body);
    EXPECT_EQ(Keys(f.out.events), c.keys) << int(c.code);
    EXPECT_EQ(f.buttons.last, 1);
    EXPECT_EQ(f.buttons.menu, 1);
  }
}

}  // namespace
}  // namespace tavrel
