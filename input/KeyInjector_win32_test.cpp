#include "input/KeyInjector_win32.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/ButtonState.h"

namespace tavrel {
namespace {

// Every SendInput call with its records; the answer says how many Windows took.
std::vector<std::vector<INPUT>> sent;
UINT taken = UINT(-1);

UINT WINAPI StandInSendInput(UINT count, LPINPUT inputs, int size) {
  EXPECT_EQ(size, static_cast<int>(sizeof(INPUT)));
  sent.emplace_back(inputs, inputs + count);
  if (taken == UINT(-1)) return count;
  SetLastError(ERROR_ACCESS_DENIED);
  return taken;
}

// A chord with all three modifiers reaches Windows as one SendInput call of eight records, in
// order, each a key event with its scan code, its flags and the chord's extra information.
TEST(KeyOutputWin32, AChordIsOneSendInputCall) {
  sent.clear();
  taken = UINT(-1);
  auto output = CreateKeyOutput(StandInSendInput);
  ButtonState buttons;
  KeyInjector keys(*output, buttons);
  keys.SetChordCodes(0x0111007A, 0);
  keys.SendKeyChord(1);
  ASSERT_EQ(sent.size(), 1u);
  struct Key {
    WORD vk;
    DWORD flags;
  };
  const Key wanted[] = {{VK_LMENU, 1}, {VK_LCONTROL, 1}, {VK_LSHIFT, 1},   {VK_F11, 0},
                        {VK_F11, 2},   {VK_LSHIFT, 3},   {VK_LCONTROL, 3}, {VK_LMENU, 3}};
  ASSERT_EQ(sent[0].size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const INPUT& in = sent[0][i];
    EXPECT_EQ(in.type, static_cast<DWORD>(INPUT_KEYBOARD));
    EXPECT_EQ(in.ki.wVk, wanted[i].vk);
    EXPECT_EQ(in.ki.dwFlags, wanted[i].flags);
    EXPECT_EQ(in.ki.wScan, static_cast<WORD>(MapVirtualKeyW(wanted[i].vk, MAPVK_VK_TO_VSC)));
    EXPECT_EQ(in.ki.time, 0u);
    EXPECT_EQ(in.ki.dwExtraInfo, sent[0][0].ki.dwExtraInfo);
  }
  EXPECT_TRUE(output->LastError() == 0);

  // A tap is one call too; a call Windows refuses reports its error.
  sent.clear();
  taken = 0;
  keys.TapKey(VK_LWIN);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), 2u);
  EXPECT_EQ(output->LastError(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace tavrel
