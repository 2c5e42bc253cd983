// The uinput devices as the real injectors drive them: the set-up of both devices, and the
// event stream of a tap, a drag, a pinch, the Windows key, a chord and the media keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "input/Uinput.h"
#include "input/testing/RecordingUinput.h"

namespace tavrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct UinputRig {
  UinputRig() { touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode); }
  std::vector<std::string>& Touch() { return uinput.devices["Tavrel touch"].events; }
  std::vector<std::string>& Keys() { return uinput.devices["Tavrel keys"].events; }

  RecordingUinput uinput;
  std::vector<std::uint16_t> unmapped;
  std::string error;
  std::unique_ptr<KeyOutput> keyOutput =
      CreateUinputKeyOutput(uinput, error, [this](std::uint16_t vk) { unmapped.push_back(vk); });
  std::unique_ptr<TouchOutput> touchOutput = CreateUinputTouchOutput(uinput, error);
  std::unique_ptr<MonitorLookup> area = CreateCarUnitTouchArea();
  ButtonState buttons;
  TouchReport report;
  KeyInjector keys{*keyOutput, buttons};
  TouchInjector touch{*touchOutput, *area, keys, report};
};

TEST(Uinput, DevicesAreSetUpAsTouchScreenAndKeyboard) {
  UinputRig rig;
  const UinputSetup& t = rig.uinput.devices["Tavrel touch"].setup;
  // Without a size from the car unit: a 7-inch 800 x 480 panel, 154 x 86 mm.
  EXPECT_THAT(t.axes,
              ElementsAre(UinputAxis{ABS_X, 0, 32767, 213}, UinputAxis{ABS_Y, 0, 32767, 381},
                          UinputAxis{ABS_MT_SLOT, 0, 1}, UinputAxis{ABS_MT_TRACKING_ID, 0, 65535},
                          UinputAxis{ABS_MT_POSITION_X, 0, 32767, 213}, UinputAxis{ABS_MT_POSITION_Y, 0, 32767, 381}));
  EXPECT_THAT(t.keys, ElementsAre(BTN_TOUCH));
  EXPECT_THAT(t.properties, ElementsAre(INPUT_PROP_DIRECT));
  const UinputSetup& k = rig.uinput.devices["Tavrel keys"].setup;
  for (std::uint16_t key : {KEY_LEFTMETA, KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, KEY_F11, KEY_F12, KEY_F24, KEY_A,
                            KEY_0, KEY_LEFT, KEY_DELETE, KEY_PLAYPAUSE, KEY_NEXTSONG, KEY_PREVIOUSSONG}) {
    EXPECT_THAT(k.keys, testing::Contains(key)) << key;
  }
  EXPECT_TRUE(k.axes.empty());
}

TEST(Uinput, TouchResolutionFollowsTheScreenSize) {
  RecordingUinput uinput;
  std::string error;
  ASSERT_TRUE(CreateUinputTouchOutput(uinput, error, 150, 90));
  const std::vector<UinputAxis>& axes = uinput.devices["Tavrel touch"].setup.axes;
  ASSERT_EQ(axes.size(), 6u);
  EXPECT_EQ(axes[0].resolution, 218);  // 32768 units over 150 mm
  EXPECT_EQ(axes[1].resolution, 364);  // over 90 mm
  EXPECT_EQ(axes[4].resolution, 218);
  EXPECT_EQ(axes[5].resolution, 364);
  EXPECT_EQ(TouchResolution(0), 1);
  EXPECT_EQ(TouchResolution(100000), 1);
}

TEST(Uinput, TapAndDragMoveOneSlotInCarUnitUnits) {
  UinputRig rig;
  rig.touch.HandleTouchReport(1, 100, 200, 0xFFFF, 0xFFFF);        // down
  rig.touch.HandleTouchReport(1, 300, 32767, 0xFFFF, 0xFFFF);      // drag to the bottom edge
  rig.touch.HandleTouchReport(0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);  // up
  rig.touch.HandleTouchReport(1, 40000, 5, 0xFFFF, 0xFFFF);        // a new tap, beyond the range
  EXPECT_THAT(rig.Touch(), ElementsAreArray<std::string>({
                               "ABS_MT_SLOT 0",
                               "ABS_MT_TRACKING_ID 0",
                               "ABS_MT_POSITION_X 100",
                               "ABS_MT_POSITION_Y 200",
                               "BTN_TOUCH 1",
                               "ABS_X 100",
                               "ABS_Y 200",
                               "SYN",  //
                               "ABS_MT_SLOT 0",
                               "ABS_MT_POSITION_X 300",
                               "ABS_MT_POSITION_Y 32767",
                               "ABS_X 300",
                               "ABS_Y 32767",
                               "SYN",  //
                               "ABS_MT_SLOT 0",
                               "ABS_MT_TRACKING_ID -1",
                               "BTN_TOUCH 0",
                               "SYN",  //
                               "ABS_MT_SLOT 0",
                               "ABS_MT_TRACKING_ID 1",
                               "ABS_MT_POSITION_X 32767",
                               "ABS_MT_POSITION_Y 5",
                               "BTN_TOUCH 1",
                               "ABS_X 32767",
                               "ABS_Y 5",
                               "SYN",
                           }));
}

TEST(Uinput, PinchUsesBothSlotsAndLiftsBoth) {
  UinputRig rig;
  rig.touch.HandleTouchReport(2, 1000, 1000, 3000, 3000);
  rig.touch.HandleTouchReport(2, 1500, 1500, 2500, 2500);
  rig.touch.HandleTouchReport(1, 1600, 1600, 0xFFFF, 0xFFFF);  // second finger lifted first
  rig.touch.HandleTouchReport(0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  EXPECT_THAT(rig.Touch(), ElementsAreArray<std::string>({
                               "ABS_MT_SLOT 0",
                               "ABS_MT_TRACKING_ID 0",
                               "ABS_MT_POSITION_X 1000",
                               "ABS_MT_POSITION_Y 1000",
                               "ABS_MT_SLOT 1",
                               "ABS_MT_TRACKING_ID 1",
                               "ABS_MT_POSITION_X 3000",
                               "ABS_MT_POSITION_Y 3000",
                               "BTN_TOUCH 1",
                               "ABS_X 1000",
                               "ABS_Y 1000",
                               "SYN",  //
                               "ABS_MT_SLOT 0",
                               "ABS_MT_POSITION_X 1500",
                               "ABS_MT_POSITION_Y 1500",
                               "ABS_MT_SLOT 1",
                               "ABS_MT_POSITION_X 2500",
                               "ABS_MT_POSITION_Y 2500",
                               "ABS_X 1500",
                               "ABS_Y 1500",
                               "SYN",  //
                               "ABS_MT_SLOT 0",
                               "ABS_MT_POSITION_X 1600",
                               "ABS_MT_POSITION_Y 1600",
                               "ABS_MT_SLOT 1",
                               "ABS_MT_TRACKING_ID -1",
                               "ABS_X 1600",
                               "ABS_Y 1600",
                               "SYN",  //
                               "ABS_MT_SLOT 0",
                               "ABS_MT_TRACKING_ID -1",
                               "BTN_TOUCH 0",
                               "SYN",
                           }));
}

TEST(Uinput, WindowsKeyChordAndMediaKeys) {
  UinputRig rig;
  rig.keys.TapKey(VkLeftWin);
  rig.keys.SendKeyChord(1);  // Alt+Ctrl+Shift+F11
  const std::uint8_t playPause[] = {'M', 0, 0}, next[] = {'M', 0, 3}, previous[] = {'M', 0, 4};
  for (const std::uint8_t* body : {playPause, next, previous}) rig.keys.HandleMediaCommand(body);
  std::vector<std::string> want = {"KEY_LEFTMETA 1", "SYN", "KEY_LEFTMETA 0", "SYN"};
  // The chord as the injector sends it: modifiers down, the key, and all up again.
  std::vector<std::string> chord;
  for (const std::string& e : rig.Keys()) chord.push_back(e);
  chord.erase(chord.begin(), chord.begin() + 4);
  chord.resize(chord.size() - 12);
  EXPECT_THAT(chord, testing::IsSupersetOf({"KEY_LEFTALT 1", "KEY_LEFTCTRL 1", "KEY_LEFTSHIFT 1", "KEY_F11 1",
                                            "KEY_F11 0", "KEY_LEFTSHIFT 0", "KEY_LEFTCTRL 0", "KEY_LEFTALT 0"}));
  EXPECT_EQ(chord.size(), 16u);  // eight key events, each in its own frame
  std::vector<std::string> media(rig.Keys().end() - 12, rig.Keys().end());
  EXPECT_THAT(media, ElementsAreArray<std::string>({"KEY_PLAYPAUSE 1", "SYN", "KEY_PLAYPAUSE 0", "SYN",
                                                    "KEY_NEXTSONG 1", "SYN", "KEY_NEXTSONG 0", "SYN",
                                                    "KEY_PREVIOUSSONG 1", "SYN", "KEY_PREVIOUSSONG 0", "SYN"}));
  EXPECT_THAT(std::vector<std::string>(rig.Keys().begin(), rig.Keys().begin() + 4), ElementsAreArray(want));
}

TEST(Uinput, UnmappedVirtualKeySendsNothingAndIsReportedOnce) {
  UinputRig rig;
  rig.keys.SetChordCodes(0x011100FF, DefaultBackChordCode);  // 0xFF: no Linux key
  rig.keys.SendKeyChord(1);
  rig.keys.SendKeyChord(1);
  EXPECT_THAT(rig.unmapped, ElementsAre(0xFF));
  EXPECT_THAT(rig.Keys(), IsEmpty());  // not even the chord's modifiers
}

TEST(Uinput, VirtualKeyTable) {
  struct Case {
    std::uint16_t vk, key;
  } cases[] = {{0x41, KEY_A},
               {0x5A, KEY_Z},
               {0x30, KEY_0},
               {0x39, KEY_9},
               {0x70, KEY_F1},
               {0x79, KEY_F10},
               {0x7A, KEY_F11},
               {0x7B, KEY_F12},
               {0x7C, KEY_F13},
               {0x87, KEY_F24},
               {0x25, KEY_LEFT},
               {0x28, KEY_DOWN},
               {0x2E, KEY_DELETE},
               {0x24, KEY_HOME},
               {0x21, KEY_PAGEUP},
               {0x0D, KEY_ENTER},
               {0x1B, KEY_ESC},
               {0xA4, KEY_LEFTALT},
               {0x5B, KEY_LEFTMETA},
               {0xB3, KEY_PLAYPAUSE},
               {0x00, 0},
               {0x88, 0},
               {0xFF, 0},
               {0x07, 0}};
  for (const Case& c : cases) EXPECT_EQ(LinuxKeyCode(c.vk), c.key) << std::hex << c.vk;
}

TEST(Uinput, WithoutUinputNoDevice) {
  RecordingUinput uinput;
  uinput.refuse = true;
  std::string error;
  EXPECT_EQ(CreateUinputTouchOutput(uinput, error), nullptr);
  EXPECT_EQ(error, "/dev/uinput: No such file or directory");
  EXPECT_EQ(CreateUinputKeyOutput(uinput, error, nullptr), nullptr);
}

}  // namespace
}  // namespace tavrel
