#include "input/TouchInjector_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "input/KeyInjector.h"
#include "input/TouchInjector.h"
#include "input/testing/RecordingKeyOutput.h"
#include "input/testing/RecordingTouchOutput.h"

namespace tavrel {
namespace {

// Every member of a record other than type, id, flags and pixel position is zero.
void ExpectOnlyTheFourMembers(const POINTER_TOUCH_INFO& r, const char* which) {
  SCOPED_TRACE(which);
  const POINTER_INFO& p = r.pointerInfo;
  EXPECT_EQ(p.frameId, 0u);
  EXPECT_EQ(p.sourceDevice, nullptr);
  EXPECT_EQ(p.hwndTarget, nullptr);
  EXPECT_EQ(p.ptHimetricLocation.x, 0);
  EXPECT_EQ(p.ptHimetricLocation.y, 0);
  EXPECT_EQ(p.ptPixelLocationRaw.x, 0);
  EXPECT_EQ(p.ptPixelLocationRaw.y, 0);
  EXPECT_EQ(p.ptHimetricLocationRaw.x, 0);
  EXPECT_EQ(p.ptHimetricLocationRaw.y, 0);
  EXPECT_EQ(p.dwTime, 0u);
  EXPECT_EQ(p.historyCount, 0u);
  EXPECT_EQ(p.InputData, 0);
  EXPECT_EQ(p.dwKeyStates, 0u);
  EXPECT_EQ(p.PerformanceCount, 0u);
  EXPECT_EQ(static_cast<int>(p.ButtonChangeType), 0);
  EXPECT_EQ(r.touchFlags, 0u);  // TOUCH_FLAG_NONE
  EXPECT_EQ(r.touchMask, 0u);   // TOUCH_MASK_NONE: no contact rectangle, orientation, pressure
  EXPECT_EQ(r.rcContact.left | r.rcContact.top | r.rcContact.right | r.rcContact.bottom, 0);
  EXPECT_EQ(r.rcContactRaw.left | r.rcContactRaw.top | r.rcContactRaw.right | r.rcContactRaw.bottom, 0);
  EXPECT_EQ(r.orientation, 0u);
  EXPECT_EQ(r.pressure, 0u);
  // Padding included: the whole record equals a zeroed one with the four members set.
  POINTER_TOUCH_INFO expected;
  std::memset(&expected, 0, sizeof expected);
  expected.pointerInfo.pointerType = p.pointerType;
  expected.pointerInfo.pointerId = p.pointerId;
  expected.pointerInfo.pointerFlags = p.pointerFlags;
  expected.pointerInfo.ptPixelLocation = p.ptPixelLocation;
  EXPECT_EQ(std::memcmp(&expected, &r, sizeof r), 0);
}

// The member values as Windows reads them, from the records as MinGW lays them out.
struct Record {
  unsigned type;
  unsigned id;
  unsigned flags;
  long x, y;
  bool operator==(const Record&) const = default;
};

Record Read(const POINTER_TOUCH_INFO& r) {
  return {static_cast<unsigned>(r.pointerInfo.pointerType), r.pointerInfo.pointerId,
          static_cast<unsigned>(r.pointerInfo.pointerFlags), r.pointerInfo.ptPixelLocation.x,
          r.pointerInfo.ptPixelLocation.y};
}

void PrintTo(const Record& r, std::ostream* os) {
  *os << "{type " << r.type << ", id " << r.id << ", flags 0x" << std::hex << r.flags << std::dec << ", " << r.x << ", "
      << r.y << "}";
}

TEST(TouchRecordsWin32, FilledFromZeroWithTypeIdFlagsAndPosition) {
  struct Case {
    TouchContact contacts[2];
    Record expected[2];
  };
  const Case cases[] = {
      {{{0, 0x00010006, {960, 540}}, {1, 0x00040002, {-5, 7}}},
       {{2, 0, 0x00010006, 960, 540}, {2, 1, 0x00040002, -5, 7}}},
      {{{0, 0x00020006, {-1920, -1}}, {1, 0x00020006, {3839, 2159}}},
       {{2, 0, 0x00020006, -1920, -1}, {2, 1, 0x00020006, 3839, 2159}}},
      {{{0, 0x00040002, {0, 0}}, {}}, {{2, 0, 0x00040002, 0, 0}, {2, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    POINTER_TOUCH_INFO records[2];
    std::memset(records, 0xA5, sizeof records);  // what the stack might hold
    FillTouchRecords(c.contacts, records);
    EXPECT_EQ(Read(records[0]), c.expected[0]);
    EXPECT_EQ(Read(records[1]), c.expected[1]);
    ExpectOnlyTheFourMembers(records[0], "record 0");
    ExpectOnlyTheFourMembers(records[1], "record 1");
  }
}

TEST(TouchTargetWin32, AskedWithTheMonitorInfoThatNamesTheDeviceAndTakesTheWholeMonitor) {
  const MONITORINFOEXW request = MonitorInfoRequest();
  EXPECT_EQ(request.cbSize, 104u);  // MONITORINFOEXW, which carries szDevice; the plain form is 40
  EXPECT_EQ(request.cbSize, sizeof(MONITORINFOEXW));
  EXPECT_EQ(request.rcMonitor.left | request.rcMonitor.right | request.rcWork.left | request.rcWork.bottom |
                static_cast<LONG>(request.dwFlags) | request.szDevice[0],
            0);

  // A monitor left of the primary one, with a taskbar along its bottom: the work area differs.
  MONITORINFOEXW info = request;
  info.rcMonitor = {-1280, -100, 0, 620};
  info.rcWork = {-1240, -100, 0, 580};
  info.dwFlags = 0;
  std::wcscpy(info.szDevice, L"\\\\.\\DISPLAY2");
  const DisplayMonitor target = DisplayMonitorOf(info);
  EXPECT_EQ(target.rect.left, -1280);
  EXPECT_EQ(target.rect.top, -100);
  EXPECT_EQ(target.rect.right, 0);
  EXPECT_EQ(target.rect.bottom, 620);
  EXPECT_EQ(target.device, "\\\\.\\DISPLAY2");

  // A name that fills the field without a terminator is cut at its end.
  std::wmemset(info.szDevice, L'D', CCHDEVICENAME);
  EXPECT_EQ(DisplayMonitorOf(info).device, std::string(CCHDEVICENAME, 'D'));
}

// The real lookup under Wine: the monitor nearest to the desktop window is the primary one,
// whose whole rectangle starts at 0, 0 with the screen's size, and it is among the monitors
// EnumDisplayMonitors lists, by the same device name.
TEST(TouchTargetWin32, RealLookupGivesThePrimaryMonitorsWholeRectangleAndItsName) {
  auto lookup = CreateMonitorLookup();
  const auto monitor = lookup->NearestMonitor(GetDesktopWindow());
  ASSERT_TRUE(monitor.has_value());
  EXPECT_EQ(monitor->rect.left, 0);
  EXPECT_EQ(monitor->rect.top, 0);
  EXPECT_EQ(monitor->rect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(monitor->rect.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_TRUE(monitor->device.starts_with("\\\\.\\DISPLAY")) << monitor->device;

  const std::vector<DisplayMonitor> all = lookup->Monitors();
  ASSERT_EQ(static_cast<int>(all.size()), GetSystemMetrics(SM_CMONITORS));
  auto same =
      std::find_if(all.begin(), all.end(), [&](const DisplayMonitor& m) { return m.device == monitor->device; });
  ASSERT_NE(same, all.end());
  EXPECT_EQ(same->rect.right, monitor->rect.right);
  EXPECT_EQ(same->rect.bottom, monitor->rect.bottom);
}

// What the product's touch output hands to the two user32 functions, recorded by stand-ins.
struct Calls {
  std::vector<std::pair<UINT32, DWORD>> initialize;
  struct Injection {
    UINT32 count;
    POINTER_TOUCH_INFO records[2];
  };
  std::vector<Injection> injections;
};
Calls calls;

BOOL WINAPI RecordInitialize(UINT32 maxCount, DWORD feedbackMode) {
  calls.initialize.emplace_back(maxCount, feedbackMode);
  return TRUE;
}

BOOL WINAPI RecordInject(UINT32 count, const POINTER_TOUCH_INFO* contacts) {
  Calls::Injection injection{count, {}};
  // Windows reads only `count` records; copy them so that a count of 1 shows record 0 alone.
  std::memcpy(injection.records, contacts, count * sizeof(POINTER_TOUCH_INFO));
  calls.injections.push_back(injection);
  return TRUE;
}

std::vector<std::uint8_t> TouchBody(int pointCount, int x1, int y1, int x2 = -1, int y2 = -1) {
  std::vector<std::uint8_t> body{0x43,
                                 0x00,
                                 0x00,
                                 0x64,
                                 static_cast<std::uint8_t>(pointCount),
                                 0x00,
                                 std::uint8_t(x1 >> 8),
                                 std::uint8_t(x1),
                                 std::uint8_t(y1 >> 8),
                                 std::uint8_t(y1)};
  if (x2 >= 0) {
    for (int b : {0, x2 >> 8, x2 & 0xFF, y2 >> 8, y2 & 0xFF}) body.push_back(std::uint8_t(b));
  }
  return body;
}

// Touch commands through the real injector and the product's output: the records reach
// InjectTouchInput with the right count, on the monitor taken from rcMonitor.
TEST(TouchOutputWin32, CommandsReachInjectTouchInputAsPointerRecords) {
  calls = {};
  auto output = CreateTouchOutput(RecordInitialize, RecordInject);
  MONITORINFOEXW info = MonitorInfoRequest();
  info.rcMonitor = {-1280, -100, 0, 620};
  info.rcWork = {-1240, -100, 0, 580};
  FakeMonitorLookup monitors;
  monitors.monitor = DisplayMonitorOf(info).rect;
  RecordingKeyOutput keyOut;
  ButtonState buttons;
  KeyInjector keys{keyOut, buttons};
  TouchReport report;
  TouchInjector touch{*output, monitors, keys, report};

  touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode);
  ASSERT_EQ(calls.initialize.size(), 1u);
  EXPECT_EQ(calls.initialize[0].first, 2u);   // two contacts at most
  EXPECT_EQ(calls.initialize[0].second, 3u);  // TOUCH_FEEDBACK_NONE
  EXPECT_TRUE(calls.injections.empty());

  struct Step {
    std::vector<std::uint8_t> body;
    UINT32 count;
    Record records[2];
  };
  // 0x4000 is the middle, 0x2000 a quarter: x = -1280 + 1280 u / 32768, y = -100 + 720 v / 32768.
  const Step steps[] = {
      {TouchBody(1, 0x4000, 0x4000), 1, {{2, 0, 0x00010006, -640, 260}, {}}},
      {TouchBody(2, 0x2000, 0x2000, 0x6000, 0x6000), 2, {{2, 0, 0x00020006, -640, 260}, {2, 1, 0x00010006, -320, 440}}},
      {TouchBody(2, 0x2000, 0x2000, 0x6000, 0x6000), 2, {{2, 0, 0x00020006, -960, 80}, {2, 1, 0x00020006, -320, 440}}},
      {TouchBody(0, 0xFFFF, 0xFFFF), 2, {{2, 0, 0x00040002, -960, 80}, {2, 1, 0x00040002, -320, 440}}},
      {TouchBody(1, 0, 0x7FFF), 1, {{2, 0, 0x00010006, -1280, 619}, {}}},
      {TouchBody(0, 0, 0), 1, {{2, 0, 0x00040002, -1280, 619}, {}}},
  };
  for (const Step& step : steps) {
    calls.injections.clear();
    touch.HandleTouchCommand(step.body.data(), static_cast<int>(step.body.size()));
    ASSERT_EQ(calls.injections.size(), 1u);
    const Calls::Injection& made = calls.injections[0];
    EXPECT_EQ(made.count, step.count);
    for (UINT32 i = 0; i < step.count; ++i) {
      EXPECT_EQ(Read(made.records[i]), step.records[i]) << "record " << i;
      ExpectOnlyTheFourMembers(made.records[i], i == 0 ? "record 0" : "record 1");
    }
  }
}

TEST(TouchOutputWin32, WithoutTheFunctionsInjectionIsUnavailable) {
  auto output = CreateTouchOutput(nullptr, nullptr);
  output->Initialize();
  const TouchContact contacts[2] = {{0, 0x00010006, {1, 1}}, {}};
  EXPECT_FALSE(output->Inject(1, contacts));
}

}  // namespace
}  // namespace tavrel
