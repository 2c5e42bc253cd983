// The touch check window over a stand-in owner: the touches it is told of, each way it ends,
// and its watch cleared once it has ended. One test runs a real link: the car unit simulator
// over loopback TCP, the program's own link side (LinkWiring) with a stand-in touch output.
#include "app/TouchCheck_win32.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/LinkWiring_win32.h"
#include "base/testing/EventLog.h"
#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/WaitUntil.h"
#include "bluetooth/LoopbackTransport.h"
#include "bluetooth/testing/FakeWorkers.h"
#include "input/KeyInjector.h"
#include "input/testing/RecordingKeyOutput.h"
#include "input/testing/RecordingTouchOutput.h"
#include "tools/carunit-sim/Simulator.h"

namespace tavrel {
namespace {

using testing::WaitUntil;

// Passes the window's watch on to the link through a watch of its own, which counts what the
// window was told; knows whether a watch is set. Ticks of its own, so the idle end can be short
// while the link keeps its pace.
class WatchedLink final : public TouchCheckLink {
 public:
  WatchedLink(TouchCheckLink& link, int tickMs) : link_(link), ticks_{tickMs} {}

  TouchTarget TouchTargetInUse() override { return link_.TouchTargetInUse(); }
  void SetTouchWatch(TouchWatch* watch) override {
    if (watch) window = watch;
    link_.SetTouchWatch(watch ? &forward_ : nullptr);
    if (!watch) window = nullptr;
    ++settings;
  }
  const Ticks& CheckTicks() override { return ticks_; }

  std::atomic<TouchWatch*> window{nullptr};
  std::atomic<int> told{0};      // touches passed on to the window's watch
  std::atomic<int> settings{0};  // calls of SetTouchWatch

 private:
  struct Forward final : TouchWatch {
    explicit Forward(WatchedLink& link) : link(link) {}
    void Touched(const TouchSeen& seen) override {
      if (TouchWatch* watch = link.window.load()) {
        watch->Touched(seen);
        ++link.told;
      }
    }
    WatchedLink& link;
  };
  TouchCheckLink& link_;
  Ticks ticks_;
  Forward forward_{*this};
};

// The thinner link: a real touch injector on a stand-in output and monitor.
class InjectorLink final : public TouchCheckLink {
 public:
  InjectorLink() {
    monitors.monitor = MonitorRect{0, 0, 640, 480};
    monitors.device = "\\\\.\\DISPLAY9";
    touch.InitInputInjection(nullptr, DefaultMenuChordCode, DefaultBackChordCode);
  }
  TouchTarget TouchTargetInUse() override {
    return {{touch.TargetLeft(), touch.TargetTop(), touch.TargetLeft() + touch.TargetWidth(),
             touch.TargetTop() + touch.TargetHeight()},
            touch.TargetDevice(),
            150};
  }
  void SetTouchWatch(TouchWatch* watch) override { touch.SetWatch(watch); }
  const Ticks& CheckTicks() override { return ticks; }

  RecordingTouchOutput output;
  FakeMonitorLookup monitors;
  RecordingKeyOutput keyOut;
  ButtonState buttons;
  KeyInjector keys{keyOut, buttons};
  TouchReport report;
  TouchInjector touch{output, monitors, keys, report};
  Ticks ticks;
};

// A plain top-level window standing in for the check dialog.
struct Owner {
  HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ~Owner() { ::DestroyWindow(hwnd); }
};

HWND FindCheckWindow() {
  HWND found = nullptr;
  WaitUntil([&] {
    found = ::FindWindowW(L"TavrelTouchCheck", nullptr);
    return found && ::IsWindowVisible(found);
  });
  return found;
}

// What another thread saw of the window while it was open.
struct Seen {
  RECT rect = {};
  bool topMost = false;
  bool ownerDisabled = false;
  HWND owner = nullptr;
  HWND endButton = nullptr;
};

Seen Look(HWND window, HWND owner) {
  Seen seen;
  ::GetWindowRect(window, &seen.rect);
  seen.topMost = (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  seen.ownerDisabled = !::IsWindowEnabled(owner);
  seen.owner = ::GetWindow(window, GW_OWNER);
  seen.endButton = ::FindWindowExW(window, nullptr, L"BUTTON", nullptr);
  return seen;
}

void ExpectRect(const RECT& r, const MonitorRect& m) {
  EXPECT_EQ(r.left, m.left);
  EXPECT_EQ(r.top, m.top);
  EXPECT_EQ(r.right, m.right);
  EXPECT_EQ(r.bottom, m.bottom);
}

// Each way the check ends, each time after a touch fed through the injector on another thread:
// the count comes back, the owner is enabled again, the window is gone and the watch cleared.
TEST(TouchCheckWindow, EndsEachWayAndClearsItsWatch) {
  struct Case {
    const char* name;
    int tickMs;   // the idle end comes after 60 ticks
    bool refuse;  // the injection fails
    std::function<void(HWND window, HWND endButton)> end;
    TouchCheckEnd ended;
  };
  const Case cases[] = {
      {"Esc", 1000, true, [](HWND w, HWND) { ::PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0x00010001); },
       TouchCheckEnd::Escape},
      {"Esc with the focus on the end button", 1000, false,
       [](HWND, HWND b) { ::PostMessageW(b, WM_KEYDOWN, VK_ESCAPE, 0x00010001); }, TouchCheckEnd::Escape},
      {"WM_CLOSE", 1000, false, [](HWND w, HWND) { ::PostMessageW(w, WM_CLOSE, 0, 0); }, TouchCheckEnd::Closed},
      {"a click on the end button", 1000, false,
       [](HWND, HWND b) {
         ::PostMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
         ::PostMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
       },
       TouchCheckEnd::EndButton},
      {"60 ticks without a touch", 5, false, [](HWND, HWND) {}, TouchCheckEnd::Idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InjectorLink injector;
    WatchedLink link(injector, c.tickMs);
    Owner owner;
    ASSERT_TRUE(owner.hwnd);
    if (c.refuse) injector.output.failing = true;

    Seen seen;
    bool found = false;
    bool forced = false;
    const DWORD thread = ::GetCurrentThreadId();
    std::thread worker([&] {
      HWND window = FindCheckWindow();
      if (!window) return;
      found = true;
      seen = Look(window, owner.hwnd);
      injector.touch.HandleTouchReport(1, 0x4000, 0x4000, TouchInjector::NoCoordinate, TouchInjector::NoCoordinate);
      if (WaitUntil([&] { return link.told == 1; })) c.end(window, seen.endButton);
      // A check that does not end is ended by a quit, so that the test fails rather than hangs.
      if (!WaitUntil([&] { return !::IsWindow(window); })) {
        forced = true;
        ::PostThreadMessageW(thread, WM_QUIT, 0, 0);
      }
    });
    const TouchCheckResult result = RunTouchCheck(owner.hwnd, link);
    worker.join();
    MSG quit;
    while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }

    ASSERT_TRUE(found) << "no check window";
    EXPECT_FALSE(forced) << "it did not end";
    ExpectRect(seen.rect, {0, 0, 640, 480});
    EXPECT_TRUE(seen.topMost);
    EXPECT_TRUE(seen.ownerDisabled);
    EXPECT_EQ(seen.owner, owner.hwnd);
    EXPECT_NE(seen.endButton, nullptr);

    EXPECT_EQ(result.end, c.ended);
    EXPECT_EQ(result.touches, 1);
    EXPECT_EQ(result.undelivered, c.refuse ? 1 : 0);
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd));
    EXPECT_EQ(::FindWindowW(L"TavrelTouchCheck", nullptr), nullptr);
    EXPECT_EQ(link.window.load(), nullptr) << "the watch was left set";
    EXPECT_EQ(link.settings.load(), 2);
    // A touch now reaches nothing.
    injector.touch.HandleTouchReport(1, 0x2000, 0x2000, TouchInjector::NoCoordinate, TouchInjector::NoCoordinate);
    EXPECT_EQ(link.told.load(), 1);
  }
}

// The thread's WM_QUIT ends the check and is posted again for the loop around it.
TEST(TouchCheckWindow, AQuitEndsItAndIsPassedOn) {
  InjectorLink injector;
  WatchedLink link(injector, 1000);
  Owner owner;
  const DWORD thread = ::GetCurrentThreadId();
  std::thread other([&] {
    if (FindCheckWindow()) ::PostThreadMessageW(thread, WM_QUIT, 7, 0);
  });
  const TouchCheckResult result = RunTouchCheck(owner.hwnd, link);
  other.join();
  EXPECT_EQ(result.end, TouchCheckEnd::Closed);
  MSG quit;
  ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 7u);
  EXPECT_EQ(link.window.load(), nullptr);
}

// Writes the screen's rectangle as a 24-bit BMP, for a person to look at.
void SaveScreen(const RECT& r, const std::string& path) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  ::SelectObject(memory, old);
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const int stride = (width * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<std::size_t>(stride) * height);
  ::GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfSize = static_cast<DWORD>(sizeof file + sizeof info + pixels.size());
  file.bfOffBits = sizeof file + sizeof info;
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    std::fclose(out);
  }
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
}

// The program's own link side with the car unit simulator on loopback TCP: the touches of a
// drag and a pinch reach the window through LinkWiring, exactly those injected, over the
// monitor the touch target is on; once the check has ended they reach nothing.
TEST(TouchCheckWindow, ShowsTheTouchesOfARealLink) {
  ASSERT_TRUE(SocketStartup());
  struct Cleanup {
    ~Cleanup() { SocketCleanup(); }
  } cleanup;
  SharedFlags flags;
  Ticks ticks{5};
  testing::RecordingStatusPanel status;
  testing::EventLog log;
  LoopbackTransport* transport = nullptr;
  RecordingTouchOutput* output = nullptr;
  LinkFactories factories;
  factories.loopbackTransport = [&](std::uint16_t) {
    auto made = std::make_unique<LoopbackTransport>(0);  // any free port
    transport = made.get();
    return made;
  };
  factories.keepAwake = [&] { return std::make_unique<testing::FakeKeepAwake>(log); };
  factories.touchOutput = [&] {
    auto made = std::make_unique<RecordingTouchOutput>();
    output = made.get();
    return made;
  };
  Owner owner;
  LinkWiring wiring(flags, ticks, status, owner.hwnd, 1, true, nullptr, factories);
  ASSERT_TRUE(transport && output);
  wiring.InitInputInjection(DefaultMenuChordCode, DefaultBackChordCode);
  flags.hostRunning = 1;
  std::unique_ptr<WorkerThread> host = wiring.StartHostThread();
  ASSERT_TRUE(host);

  HMONITOR primary = ::MonitorFromWindow(owner.hwnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(::GetMonitorInfoW(primary, &monitor));

  // One link each time. The host listens in periods, each on a port of its own: a car unit
  // that came at a period's end tries again.
  auto runCarUnit = [&](std::vector<sim::PlanItem> plan) {
    struct Quiet : sim::LineSink {
      void Line(const std::string&) override {}
    } quiet;
    int result = -1;
    WaitUntil(
        [&] {
          flags.waitPaused = 0;  // as the resume button: the host gives up waiting after a while
          const std::uint16_t port = transport->ListeningPort();
          if (flags.linkActive != 0 || port == 0) return false;
          const int before = output->contactsInjected;
          sim::SimOptions options;
          options.host = "127.0.0.1";
          options.port = port;
          options.plan = plan;
          result = sim::RunSimulator(options, quiet);
          return result == sim::ExitOk || output->contactsInjected != before;
        },
        30000);
    return result;
  };

  WatchedLink link(wiring, 1000);
  Seen seen;
  int injected = -1;
  int simulator = -1;
  std::thread carUnit([&] {
    HWND window = FindCheckWindow();
    if (!window) return;
    seen = Look(window, owner.hwnd);
    simulator = runCarUnit({{sim::PlanItem::Scenario, "drag"}, {sim::PlanItem::Scenario, "pinch"}});
    // The worker injects the last touch after the simulator has sent it.
    WaitUntil([&] { return flags.linkActive == 0 && output->count > 0 && link.told == output->contactsInjected; });
    injected = output->contactsInjected;
    if (const char* shot = std::getenv("TAVREL_TOUCH_CHECK_SHOT")) {
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      SaveScreen(seen.rect, shot);
    }
    ::PostMessageW(window, WM_CLOSE, 0, 0);
  });
  const TouchCheckResult result = RunTouchCheck(owner.hwnd, link);
  carUnit.join();

  EXPECT_EQ(simulator, sim::ExitOk);
  ExpectRect(seen.rect,
             {monitor.rcMonitor.left, monitor.rcMonitor.top, monitor.rcMonitor.right, monitor.rcMonitor.bottom});
  EXPECT_TRUE(seen.ownerDisabled);
  EXPECT_EQ(result.end, TouchCheckEnd::Closed);
  EXPECT_GT(injected, 4);
  EXPECT_EQ(result.touches, injected);
  EXPECT_EQ(result.undelivered, 0);
  EXPECT_EQ(link.window.load(), nullptr);

  // After the end, a tap is injected and reaches no watch.
  EXPECT_EQ(runCarUnit({{sim::PlanItem::Scenario, "tap"}}), sim::ExitOk)
      << "linkActive " << flags.linkActive << " port " << transport->ListeningPort() << " host "
      << ::testing::PrintToString(status.Last(StatusControl::HostLine)) << " link "
      << ::testing::PrintToString(status.Last(StatusControl::LinkLine));
  EXPECT_TRUE(WaitUntil([&] { return flags.linkActive == 0 && output->contactsInjected > injected; }));
  EXPECT_EQ(link.told.load(), injected);

  flags.hostRunning = 0;
  EXPECT_TRUE(host->WaitFor(20000));
}

}  // namespace
}  // namespace tavrel
