#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/MonitorRect.h"
#include "input/ScreenPoint.h"
#include "input/TouchReport.h"
#include "input/TouchWatch.h"

namespace tavrel {

class KeyInjector;

// Pointer flag words of the injected contacts.
inline constexpr std::uint32_t PointerDown = 0x00010006;    // DOWN | INRANGE | INCONTACT
inline constexpr std::uint32_t PointerUpdate = 0x00020006;  // UPDATE | INRANGE | INCONTACT
inline constexpr std::uint32_t PointerUp = 0x00040002;      // UP | INRANGE

// One contact of a pointer frame: pointer id, flag word and pixel position.
struct TouchContact {
  std::uint32_t pointerId = 0;
  std::uint32_t flags = 0;
  ScreenPoint position;
  bool operator==(const TouchContact&) const = default;
};

// Windows touch injection. Results are never acted upon.
class TouchOutput {
 public:
  virtual ~TouchOutput() = default;
  // InitializeTouchInjection with a maximum count of 2 and TOUCH_FEEDBACK_NONE.
  virtual void Initialize() = 0;
  // InjectTouchInput with `count` (1 or 2) records; with 1 only contacts[0] is read. False on
  // failure; LastError then tells why.
  virtual bool Inject(int count, const TouchContact (&contacts)[2]) = 0;
  virtual std::uint32_t LastError() { return 0; }
};

// A monitor with its device name ("\\.\DISPLAY2", MONITORINFOEXW.szDevice), which stays when
// Windows gives the monitor another position or size.
struct DisplayMonitor {
  MonitorRect rect;
  std::string device;  // UTF-8
};

// The monitors Windows has now.
class MonitorLookup {
 public:
  virtual ~MonitorLookup() = default;
  // The monitor nearest to a window (an HWND passed as void*), or none.
  virtual std::optional<DisplayMonitor> NearestMonitor(void* window) = 0;
  virtual std::vector<DisplayMonitor> Monitors() = 0;
};

// Turns touch commands into pointer frames on the monitor that showed the dialog at start-up,
// and follows that monitor when the displays change; tracks which of its two contacts are
// down. One for the whole process.
class TouchInjector {
 public:
  static constexpr std::uint32_t NoCoordinate = 0xFFFF;

  TouchInjector(TouchOutput& output, MonitorLookup& monitors, KeyInjector& keys, TouchReport& report);

  // Once, on the user-interface thread, before any touch command can arrive: stores the two
  // chord codes in the key injector, takes the touch target from the monitor nearest to the
  // dialog window (the default 0, 0, 720 x 480 stays when there is none), sets contactCount
  // to 0 and initialises touch injection. windowPosition: where the window was placed, whose
  // monitor FollowDisplays takes once there is one, when it lies on none now.
  void InitInputInjection(void* dialogWindow, std::uint32_t menuChordCode, std::uint32_t backChordCode,
                          std::optional<ScreenPoint> windowPosition = std::nullopt);

  // On the user-interface thread when the displays have changed (WM_DISPLAYCHANGE, a resume):
  // the target is taken again from the monitor that holds the window's position when that
  // lay on no monitor so far, else from the monitor with the target's device name; with
  // neither, the last target stays. Windows has cancelled every injected contact, so none
  // counts as down any more. Returns the monitor taken when the target changed.
  std::optional<DisplayMonitor> FollowDisplays();

  // A verified touch command: body byte 0 is 'C'; body length 10 (short) or 15 (long).
  // Decodes it into the TouchReport and runs HandleTouchReport.
  void HandleTouchCommand(const std::uint8_t* body, int bodyLength);

  // The state machine. Arguments are unsigned 16-bit values widened to 32 bits, so a missing
  // coordinate is 0xFFFF and a point count byte of 0xFF arrives as 0xFFFF.
  void HandleTouchReport(int pointCount, int x1, int y1, int x2, int y2);

  // The link is over: the contacts still down are lifted where they were last injected. On
  // the connection worker, as its last touch.
  void LiftContacts();

  // Fills the two records and injects `count` of them.
  bool InjectContacts(int count, std::uint32_t flags0, ScreenPoint position0, std::uint32_t flags1,
                      ScreenPoint position1);

  // Sets the watch told of every injected contact, or with nullptr clears it; on the
  // user-interface thread while the connection worker injects. Returns once no call of the
  // watch it replaces runs any more, so a cleared watch may be destroyed at once.
  void SetWatch(TouchWatch* watch);

  // Touch units (32768 per monitor width or height) to pixels: signed 32-bit product,
  // truncating division, no clipping.
  ScreenPoint MapPoint(int u, int v) const;

  int ContactCount() const { return contactsCancelled_ ? 0 : contactCount_; }
  ScreenPoint Contact0() const { return contact0_; }
  ScreenPoint Contact1() const { return contact1_; }
  std::int32_t TargetLeft() const { return ReadTarget().left; }
  std::int32_t TargetTop() const { return ReadTarget().top; }
  std::int32_t TargetWidth() const { return ReadTarget().width; }
  std::int32_t TargetHeight() const { return ReadTarget().height; }
  // The device name of the target's monitor; empty while there is none. User-interface thread.
  const std::string& TargetDevice() const { return device_; }
  const TouchReport& Report() const { return report_; }

 private:
  TouchOutput& output_;
  MonitorLookup& monitors_;
  KeyInjector& keys_;
  TouchReport& report_;

  struct Target {
    std::int32_t left, top, width, height;
  };
  // The target as one whole, never half old and half new: the user-interface thread may be
  // storing a new one meanwhile.
  Target ReadTarget() const;

  // Two numbers in one word.
  static std::uint64_t Pair(std::int32_t first, std::int32_t second) {
    return (std::uint64_t{static_cast<std::uint32_t>(first)} << 32) | static_cast<std::uint32_t>(second);
  }
  static std::int32_t High(std::uint64_t pair) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pair >> 32));
  }
  static std::int32_t Low(std::uint64_t pair) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(pair)); }
  void SetTarget(const MonitorRect& monitor);
  std::optional<DisplayMonitor> RetakeTarget();
  void ReleaseContacts();

  // Written on the user-interface thread, read on the connection worker's: odd while a new
  // target is being stored (a sequence count over the two words).
  std::atomic<std::uint32_t> targetVersion_{0};
  std::atomic<std::uint64_t> targetOrigin_{Pair(0, 0)};
  std::atomic<std::uint64_t> targetSize_{Pair(720, 480)};
  // Raised, after the new target is stored, when Windows has cancelled the contacts; the worker
  // forgets them at its next report and maps the new ones with the new target.
  std::atomic<bool> contactsCancelled_{false};
  // The user-interface thread's own: what FollowDisplays looks for.
  std::string device_;
  std::optional<ScreenPoint> homelessPosition_;

  void TellWatch(const TouchContact (&contacts)[2], int count, bool delivered);

  // Read by the worker at every injection: a bare load while there is none. The count of calls
  // under way lets SetWatch wait for the last one to return.
  std::atomic<TouchWatch*> watch_{nullptr};
  std::atomic<int> watchCalls_{0};
  // The report being handled, for the watch: where the car unit put contacts 0 and 1.
  TouchUnits reported_[2];

  int contactCount_ = 0;
  // The position last injected for each contact: where its UP must be.
  ScreenPoint contact0_;
  ScreenPoint contact1_;
};

// The Windows implementations (user32, bound at run time; without the touch functions
// injection is silently unavailable).
std::unique_ptr<TouchOutput> CreateTouchOutput();
std::unique_ptr<MonitorLookup> CreateMonitorLookup();

}  // namespace tavrel
