// Chord codes as text and back, and the file's eight-digit form.
#include "input/KeyChordText.h"

#include <gtest/gtest.h>

#include "input/KeyInjector.h"

namespace tavrel {
namespace {

TEST(KeyChordText, BothWays) {
  struct Case {
    const char* file;  // as the settings file has it
    const char* text;  // as the window shows it
  };
  const Case cases[] = {
      {"0111007A", "Ctrl+Alt+Shift+F11"},  // bit 24 Alt, bit 20 Ctrl, bit 16 Shift
      {"0111007B", "Ctrl+Alt+Shift+F12"},
      {"01000041", "Alt+A"},
      {"00100087", "Ctrl+F24"},
      {"00010030", "Shift+0"},
      {"0000000D", "Enter"},
      {"0010006B", "Ctrl+Num+"},
      {"00110060", "Ctrl+Shift+Num0"},
      {"000000FF", "0xFF"},  // no name
      {"01001234", "Alt+0x1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::uint32_t code = ParseKeyChordCode(c.file);
    EXPECT_EQ(KeyChordText(code), c.text);
    ASSERT_EQ(ParseKeyChordText(c.text), code);
    EXPECT_EQ(KeyChordCodeText(code), c.file);
  }
}

TEST(KeyChordText, OnlyTheChordsBitsAreShown) {
  // The top digit (a wheel operation the program never did) and bits 25-27 are ignored when
  // sending, so the text leaves them out; an odd digit is a modifier.
  EXPECT_EQ(KeyChordText(0x2111007A), "Ctrl+Alt+Shift+F11");
  EXPECT_EQ(KeyChordText(0x03000041), "Alt+A");
  EXPECT_EQ(KeyChordCodeText(0x2111007A), "2111007A");
}

TEST(KeyChordText, ReadsLooselyRefusesNonsense) {
  EXPECT_EQ(ParseKeyChordText(" shift + ctrl + f11 "), 0x0011007Au);  // any order, any case
  EXPECT_EQ(ParseKeyChordText("ALT+0x7a"), 0x0100007Au);
  for (const char* bad : {"", "Ctrl+", "Ctrl", "Ctrl+Ctrl+A", "Hyper+A", "F25", "0x", "0x12345", "0x00", "A+B"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseKeyChordText(bad));
  }
}

}  // namespace
TEST(KeyChordText, ModifiersAloneAndTheImesProcessKeyEndNoChord) {
  struct Case {
    std::uint16_t vk;
    bool chordKey;
  } cases[] = {
      {0x10, false}, {0x11, false}, {0x12, false}, {0xA0, false}, {0xA1, false}, {0xA2, false}, {0xA3, false},
      {0xA4, false}, {0xA5, false}, {0xE5, false},  // VK_PROCESSKEY: a letter or digit typed with the Japanese IME on
      {0x00, false}, {0x41, true},  {0x30, true},  {0x79, true},  {0x0D, true},  {0xE4, true},  {0xE6, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsChordKey(c.vk), c.chordKey) << std::hex << c.vk;
}

}  // namespace tavrel
