#include "tools/carunit-sim/Scenarios.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/carunit-sim/InputPayloads.h"

namespace tavrel::sim {

namespace {

constexpr int TouchFrameMs = 16;     // 60 Hz
constexpr int VehicleFrameMs = 200;  // 5 Hz
constexpr int ButtonGapMs = 120;
constexpr int BackHoldReportMs = 20;

Step FrameStep(std::vector<std::uint8_t> body, int delayMs, std::string note) {
  Step s;
  s.body = std::move(body);
  s.delayMs = delayMs;
  s.note = std::move(note);
  return s;
}

// A keep-alive whose reply proves that the host has handled everything sent before it and
// sent nothing else in between.
Step Sync(int delayMs = 0) {
  Step s = FrameStep(KeepAliveRequest(0x00), delayMs, "keep-alive");
  s.expect = "KeepAliveReplyFrame";
  return s;
}

Step Marker(StepKind kind, std::string note) {
  Step s;
  s.kind = kind;
  s.note = std::move(note);
  return s;
}

Step Dropped(std::vector<std::uint8_t> body, std::string note, bool corrupt = false) {
  Step s = FrameStep(std::move(body), 0, std::move(note));
  s.corruptChecksum = corrupt;
  s.expectNoReply = true;
  return s;
}

// Touch reports of one gesture, 60 a second, each carrying the time since the first.
class Gesture {
 public:
  Gesture(std::vector<Step>& out, int firstDelayMs) : out_(out), delay_(firstDelayMs) {}

  void Short(std::uint8_t count, TouchPoint p, std::string note) {
    Add(TouchShort(count, Duration(), p), std::move(note));
  }
  void Long(std::uint8_t count, TouchPoint p, TouchPoint q, std::string note) {
    Add(TouchLong(count, Duration(), p, q), std::move(note));
  }
  void Lift(std::string note) { Short(0, {}, std::move(note)); }

 private:
  std::uint16_t Duration() const { return static_cast<std::uint16_t>(std::min(elapsed_, 0xFFFF)); }
  void Add(std::vector<std::uint8_t> body, std::string note) {
    out_.push_back(FrameStep(std::move(body), delay_, "touch " + note));
    elapsed_ += TouchFrameMs;
    delay_ = TouchFrameMs;
  }

  std::vector<Step>& out_;
  int delay_;
  int elapsed_ = 0;
};

TouchPoint Lerp(TouchPoint a, TouchPoint b, int i, int n) {
  auto mix = [&](int u, int v) { return static_cast<std::uint16_t>(u + (v - u) * i / n); };
  return {mix(a.x, b.x), mix(a.y, b.y)};
}

void Tap(std::vector<Step>& out, TouchPoint p = {0x4000, 0x4000}) {
  Gesture g(out, 0);
  g.Short(1, p, "tap: contact 0 down");
  g.Short(1, p, "tap: contact 0 stays");
  g.Short(1, p, "tap: contact 0 stays");
  g.Lift("tap: contact 0 up");
}

void Drag(std::vector<Step>& out, TouchPoint from = {0x1000, 0x5000}, TouchPoint to = {0x7000, 0x3000}) {
  Gesture g(out, 0);
  g.Short(1, from, "drag: contact 0 down");
  for (int i = 1; i <= 30; ++i) g.Short(1, Lerp(from, to, i, 30), "drag: contact 0 moves");
  g.Lift("drag: contact 0 up");
}

void Pinch(std::vector<Step>& out) {
  TouchPoint a{0x3800, 0x4000}, b{0x4800, 0x4000}, a2{0x1000, 0x4000}, b2{0x7000, 0x4000};
  Gesture g(out, 0);
  g.Long(2, a, b, "pinch: contacts 0 and 1 down");
  for (int i = 1; i <= 20; ++i) g.Long(2, Lerp(a, a2, i, 20), Lerp(b, b2, i, 20), "pinch: both move apart");
  for (int i = 1; i <= 10; ++i) g.Long(2, Lerp(a2, a, i, 10), Lerp(b2, b, i, 10), "pinch: both move together");
  g.Long(0, {}, {}, "pinch: both up (long form, no points)");
}

void OneToTwo(std::vector<Step>& out) {
  TouchPoint a{0x2000, 0x2000}, b{0x6000, 0x6000};
  Gesture g(out, 0);
  g.Short(1, a, "one-to-two: contact 0 down");
  for (int i = 1; i <= 5; ++i)
    g.Short(1, {static_cast<std::uint16_t>(a.x + i * 0x100), a.y}, "one-to-two: contact 0 moves");
  TouchPoint a2{static_cast<std::uint16_t>(a.x + 0x600), a.y};
  g.Long(2, a2, b, "one-to-two: contact 1 down, contact 0 held where it was");
  for (int i = 1; i <= 8; ++i)
    g.Long(2, Lerp(a2, {0x1000, 0x1000}, i, 8), Lerp(b, {0x7000, 0x7000}, i, 8), "one-to-two: both move");
  g.Lift("one-to-two: both up");
}

void TwoToOne(std::vector<Step>& out) {
  TouchPoint a{0x2000, 0x4000}, b{0x6000, 0x4000};
  Gesture g(out, 0);
  g.Long(2, a, b, "two-to-one: contacts 0 and 1 down");
  for (int i = 1; i <= 5; ++i)
    g.Long(2, a, {b.x, static_cast<std::uint16_t>(b.y + i * 0x200)}, "two-to-one: contact 1 moves");
  g.Short(1, a, "two-to-one: contact 1 up, contact 0 stays down");
  for (int i = 1; i <= 8; ++i) g.Short(1, Lerp(a, {0x2000, 0x6000}, i, 8), "two-to-one: contact 0 moves");
  g.Lift("two-to-one: contact 0 up");
}

void TouchForms(std::vector<Step>& out) {
  TouchPoint a{0x1800, 0x1800}, b{0x5800, 0x5800};
  Gesture g(out, 0);
  g.Long(2, a, b, "forms: long form, two points (second point stored)");
  g.Long(1, {0x2000, 0x2000}, {0x7FFF, 0x7FFF}, "forms: long form, one point: contact 1 up, second point kept");
  g.Short(2, {0x2400, 0x2400}, "forms: short form, two points: stored second point reused");
  g.Short(1, {0x7FFF, 0x7FFF}, "forms: short form, one point at the far corner");
  g.Short(1, {0x7FFF, NoCoordinate}, "forms: one point without y: a release");
  g.Short(3, {0x4000, 0x4000}, "forms: point count 3: a release (nothing down)");
  Gesture slow(out, TouchFrameMs);
  slow.Short(1, {0x4000, 0x4000}, "forms: contact 0 down");
  out.push_back(
      FrameStep(TouchShort(1, 2500, {0x4000, 0x4000}), TouchFrameMs, "touch forms: held 2500 ms (shown as 2 s)"));
  out.push_back(FrameStep(TouchShort(0xFF, 2516, {}), TouchFrameMs, "touch forms: point count 0xFF: contact 0 up"));
}

void Press(std::vector<Step>& out, Button b, std::uint8_t state, std::string note, int delay = ButtonGapMs) {
  out.push_back(FrameStep(ButtonReport(b, state), delay, std::move(note)));
}

void Home(std::vector<Step>& out) {
  Press(out, Button::Home, ButtonPressed, "home press: Windows key");
  Press(out, Button::Home, ButtonReleased, "home release");
}

void Menu(std::vector<Step>& out) {
  Press(out, Button::Menu, ButtonPressed, "menu press");
  Press(out, Button::Menu, ButtonReleased, "menu release: menu chord");
}

void Back(std::vector<Step>& out) {
  Press(out, Button::Back, ButtonPressed, "back press");
  Press(out, Button::Back, ButtonReleased, "back release: back chord");
}

void BackHold(std::vector<Step>& out) {
  Press(out, Button::Back, ButtonPressed, "back press");
  for (int i = 1; i <= 99; ++i)
    Press(out, Button::Back, ButtonHeld, "back hold " + std::to_string(i), BackHoldReportMs);
  out.push_back(Sync());  // nothing may have come back before the 100th report
  Press(out, Button::Back, ButtonHeld, "back hold 100: long press", BackHoldReportMs);
  out.back().expect = "LongPressFrame";
  for (int i = 101; i <= 105; ++i)
    Press(out, Button::Back, ButtonHeld, "back hold " + std::to_string(i), BackHoldReportMs);
  out.push_back(Sync());  // and nothing more after it
  Press(out, Button::Back, ButtonReleased, "back release: no chord after a long press");
}

void Media(std::vector<Step>& out) {
  const struct {
    std::uint8_t code;
    const char* note;
  } codes[] = {{0, "media 0: play/pause"},        {3, "media 3: next track"},   {4, "media 4: previous track"},
               {1, "media 1: does nothing"},      {2, "media 2: does nothing"}, {5, "media 5: does nothing"},
               {0xFF, "media 0xFF: does nothing"}};
  for (auto& c : codes) out.push_back(FrameStep(MediaReport(c.code), ButtonGapMs, c.note));
}

void KeepAlives(std::vector<Step>& out) {
  auto add = [&](std::vector<std::uint8_t> body, std::string note, int splitAt = 0) {
    Step s = FrameStep(std::move(body), 50, std::move(note));
    s.expect = "KeepAliveReplyFrame";
    s.splitAt = splitAt;
    out.push_back(std::move(s));
  };
  add({0x61, 0x00}, "keep-alive");
  add({0x61, 0x9F}, "keep-alive, data byte 0x9F escaped");
  add({0x61, 0xFE}, "keep-alive, checksum 0x9F escaped");
  add({0x61, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}, "keep-alive, twelve data bytes");
  add({0x61, 0x55, 0xAA}, "keep-alive split over two writes", -1);
  add({0x61, 0x9F}, "keep-alive split between an escape and its filler", 4);
  add({0x61, 0x9F}, "keep-alive split right after the end marker's 0x9F", 7);
}

void Malformed(std::vector<Step>& out) {
  out.push_back(Dropped({0x61, 0x00}, "keep-alive with a bad checksum: dropped", true));
  out.push_back(Dropped({0x61}, "keep-alive without a data byte: dropped"));
  out.push_back(Dropped({0x51, 0x00, 0x00, 0x00}, "media, body length 4: dropped"));
  out.push_back(Dropped(std::vector<std::uint8_t>(12, 0x00), "command 0x00 (unknown): dropped"));
  std::vector<std::uint8_t> touch12 = TouchShort(1, 0, {0x4000, 0x4000});
  touch12.insert(touch12.end(), {0x00, 0x00});
  out.push_back(Dropped(touch12, "touch, body length 12: dropped"));
  std::vector<std::uint8_t> vehicle(84, 0x00);
  vehicle[0] = 0x31;
  out.push_back(Dropped(vehicle, "vehicle data, body length 84: dropped"));
  vehicle.resize(86, 0x00);
  out.push_back(Dropped(vehicle, "vehicle data, body length 86: dropped"));
  out.push_back(Dropped({0x41, 0x00, 0x01, 0x00, 0x00}, "button, body length 5: dropped"));
  out.push_back(Dropped({0x41, 0x00, 0x01}, "home press with a bad checksum: dropped", true));
  for (std::uint8_t c : {0x01, 0x07, 0x63, 0x52, 0x9F}) out.push_back(Dropped({c, 0x00}, "unknown command: dropped"));
  Step good = FrameStep({0x61, 0x9F}, 0, "keep-alive after the dropped frames");
  good.expect = "KeepAliveReplyFrame";
  out.push_back(good);
}

std::string VehicleNote(const VehicleSample& s, const DriveModel& d) {
  char text[160];
  switch (s.mode) {
    case VehicleMode::Satellite:
      std::snprintf(text, sizeof text, "satellite %.6f,%.6f bearing %.0f %u km/h alt %d", s.latitudeArcSec / 3600.0,
                    s.longitudeArcSec / 3600.0, d.Bearing(), s.speedKmh, s.altitude);
      break;
    case VehicleMode::DeadReckoning:
      std::snprintf(text, sizeof text, "dead reckoning east %.4f\" north %.4f\" t=%.1f bearing %.0f %u km/h",
                    s.eastWestArcSec, s.northSouthArcSec, s.timestamp, d.Bearing(), s.speedKmh);
      break;
    case VehicleMode::NoData: std::snprintf(text, sizeof text, "no data"); break;
  }
  return text;
}

Step VehicleStep(const VehicleSample& s, const DriveModel& d) {
  VehicleBody body = BuildVehicleBody(s);
  return FrameStep({body.begin(), body.end()}, VehicleFrameMs, VehicleNote(s, d));
}

// Legs of the drive: seconds, target speed, turn rate (degrees a second, right positive).
struct Leg {
  double seconds, kmh, turn;
};
constexpr Leg legs[] = {
    {8, 40, 0},  {30, 50, 0}, {6, 30, -15},  {30, 60, 0}, {10, 0, 0},    {12, 45, 0},
    {9, 35, 10}, {20, 70, 0}, {12, 60, 7.5}, {25, 50, 0}, {18, 40, -10},
};

// Absolute times, so that gestures and buttons can be laid between vehicle samples.
struct Timed {
  long long atMs;
  int order;
  Step step;
};

void Place(std::vector<Timed>& line, long long startMs, const std::vector<Step>& steps) {
  long long t = startMs;
  for (const Step& s : steps) {
    t += s.delayMs;
    Timed timed{t, static_cast<int>(line.size()), s};
    line.push_back(std::move(timed));
  }
}

void Flatten(std::vector<Timed>& line, long long startMs, std::vector<Step>& out) {
  std::sort(line.begin(), line.end(),
            [](const Timed& a, const Timed& b) { return a.atMs != b.atMs ? a.atMs < b.atMs : a.order < b.order; });
  long long t = startMs;
  for (Timed& timed : line) {
    timed.step.delayMs = static_cast<int>(timed.atMs - t);
    t = timed.atMs;
    out.push_back(std::move(timed.step));
  }
}

using Steps = std::vector<Step>;

// Every built-in scenario: its name, what --list and --help say of it, and its steps. Each
// one but handshake and silent ends with a sync; the lists of others end with their last's.
constexpr ScenarioInfo scenarios[] = {
    {"handshake", "the handshake only", [](ScenarioBuilder&, Steps&) {}},
    {"keep-alive", "keep-alive requests, escaped and split ones too, each answered",
     [](ScenarioBuilder&, Steps& out) {
       KeepAlives(out);
       out.push_back(Sync());
     }},
    {"malformed", "bad checksum, wrong lengths, unknown commands: none answered",
     [](ScenarioBuilder&, Steps& out) {
       Malformed(out);
       out.push_back(Sync());
     }},
    {"tap", "one-finger tap",
     [](ScenarioBuilder&, Steps& out) {
       Tap(out);
       out.push_back(Sync());
     }},
    {"drag", "one-finger drag across the screen",
     [](ScenarioBuilder&, Steps& out) {
       Drag(out);
       out.push_back(Sync());
     }},
    {"pinch", "two-finger pinch outwards and back",
     [](ScenarioBuilder&, Steps& out) {
       Pinch(out);
       out.push_back(Sync());
     }},
    {"one-to-two", "one finger down, a second joins, both lift",
     [](ScenarioBuilder&, Steps& out) {
       OneToTwo(out);
       out.push_back(Sync());
     }},
    {"two-to-one", "two fingers down, one lifts, the other moves on",
     [](ScenarioBuilder&, Steps& out) {
       TwoToOne(out);
       out.push_back(Sync());
     }},
    {"touch-forms", "long form with one point, short form reusing the stored second point",
     [](ScenarioBuilder&, Steps& out) {
       TouchForms(out);
       out.push_back(Sync());
     }},
    {"touch", "tap, drag, pinch, one-to-two, two-to-one, touch-forms",
     [](ScenarioBuilder& b, Steps& out) {
       for (auto part : {"tap", "drag", "pinch", "one-to-two", "two-to-one", "touch-forms"}) b.Build(part, out);
     }},
    {"home", "home press and release (Windows key)",
     [](ScenarioBuilder&, Steps& out) {
       Home(out);
       out.push_back(Sync());
     }},
    {"menu", "menu press and release (menu chord)",
     [](ScenarioBuilder&, Steps& out) {
       Menu(out);
       out.push_back(Sync());
     }},
    {"back", "back press and release (back chord)",
     [](ScenarioBuilder&, Steps& out) {
       Back(out);
       out.push_back(Sync());
     }},
    {"back-hold", "back held for 105 reports: LongPressFrame at the 100th, no chord",
     [](ScenarioBuilder&, Steps& out) {
       BackHold(out);
       out.push_back(Sync());
     }},
    {"buttons", "home, menu, back, back-hold, then home twice",
     [](ScenarioBuilder&, Steps& out) {
       Home(out);
       Menu(out);
       Back(out);
       BackHold(out);
       Press(out, Button::Home, ButtonPressed, "home press right after a long press: no tap");
       Press(out, Button::Home, ButtonReleased, "home release");
       Home(out);
       out.push_back(Sync());
     }},
    {"media", "play/pause, next, previous, and codes that do nothing",
     [](ScenarioBuilder&, Steps& out) {
       Media(out);
       out.push_back(Sync());
     }},
    {"route", "satellite route: a drive at 5 Hz with turns, stops and a hill",
     [](ScenarioBuilder& b, Steps& out) {
       b.Route(b.routeSeconds, out);
       out.push_back(Sync());
     }},
    {"dead-reckoning", "a tunnel: satellite, 30 s of dead reckoning, satellite again",
     [](ScenarioBuilder& b, Steps& out) {
       b.DeadReckoningStretch(out);
       out.push_back(Sync());
     }},
    {"no-data", "vehicle-data commands without data",
     [](ScenarioBuilder& b, Steps& out) {
       b.NoDataCommands(out);
       out.push_back(Sync());
     }},
    {"vehicle", "route, dead-reckoning, no-data",
     [](ScenarioBuilder& b, Steps& out) {
       for (auto part : {"route", "dead-reckoning", "no-data"}) b.Build(part, out);
     }},
    {"silent", "falls silent: Step1Frame must come again, then the host closes",
     [](ScenarioBuilder&, Steps& out) { out.push_back(Marker(StepKind::Silence, "silent")); }},
    {"reconnect", "silent, then a new connection with a full handshake",
     [](ScenarioBuilder&, Steps& out) {
       out.push_back(Marker(StepKind::Silence, "silent"));
       out.push_back(Marker(StepKind::Reconnect, "reconnect"));
       out.push_back(Sync());
     }},
    {"demo", "a drive with touches, buttons, media and keep-alives for --seconds",
     [](ScenarioBuilder& b, Steps& out) {
       b.BuildDemo(0, b.demoSeconds, out);
       out.push_back(Sync());
     }},
};

}  // namespace

std::span<const ScenarioInfo> Scenarios() { return scenarios; }

const ScenarioInfo* FindScenario(std::string_view name) {
  auto found = std::ranges::find(scenarios, name, &ScenarioInfo::name);
  return found == std::end(scenarios) ? nullptr : found;
}

void ScenarioBuilder::Route(int seconds, std::vector<Step>& out) {
  for (int i = 0; i < seconds * 5; ++i) {
    if (legLeft_ <= 0) {
      leg_ = (leg_ + 1) % static_cast<int>(std::size(legs));
      legLeft_ = legs[leg_].seconds;
    }
    drive_.Advance(legs[leg_].kmh, legs[leg_].turn);
    legLeft_ -= DriveModel::SampleSeconds;
    out.push_back(VehicleStep(drive_.Satellite(), drive_));
  }
}

void ScenarioBuilder::DeadReckoningStretch(std::vector<Step>& out) {
  for (int i = 0; i < 25; ++i) {
    drive_.Advance(50, 0);
    out.push_back(VehicleStep(drive_.Satellite(), drive_));
  }
  // The tunnel bends: heading and speed change while only dead reckoning is available.
  for (int i = 0; i < 150; ++i) {
    drive_.Advance(i < 75 ? 60 : 40, i >= 40 && i < 70 ? 6 : 0);
    out.push_back(VehicleStep(drive_.DeadReckoning(), drive_));
  }
  for (int i = 0; i < 25; ++i) {
    drive_.Advance(40, 0);
    out.push_back(VehicleStep(drive_.Satellite(), drive_));
  }
}

void ScenarioBuilder::NoDataCommands(std::vector<Step>& out) {
  for (int i = 0; i < 10; ++i) out.push_back(VehicleStep(drive_.NoData(), drive_));
}

bool ScenarioBuilder::Build(std::string_view name, std::vector<Step>& out) {
  const ScenarioInfo* scenario = FindScenario(name);
  if (!scenario) return false;
  scenario->build(*this, out);
  return true;
}

void ScenarioBuilder::BuildDemo(int from, int to, std::vector<Step>& out) {
  std::vector<Timed> line;
  const long long start = from * 1000LL;
  for (int second = from; second < to; ++second) {
    long long at = second * 1000LL;
    // Every minute the car spends 20 seconds in a tunnel.
    bool tunnel = second % 60 >= 30 && second % 60 < 50;
    std::vector<Step> samples;
    for (int i = 0; i < 5; ++i) {
      if (legLeft_ <= 0) {
        leg_ = (leg_ + 1) % static_cast<int>(std::size(legs));
        legLeft_ = legs[leg_].seconds;
      }
      drive_.Advance(legs[leg_].kmh, legs[leg_].turn);
      legLeft_ -= DriveModel::SampleSeconds;
      samples.push_back(VehicleStep(tunnel ? drive_.DeadReckoning() : drive_.Satellite(), drive_));
    }
    samples.front().delayMs = 0;
    Place(line, at, samples);
    if (second % 2 == 1) Place(line, at + 100, {Sync()});
    std::vector<Step> extra;
    switch (second % 20) {
      case 4: Tap(extra); break;
      case 7: Drag(extra); break;
      case 10: Pinch(extra); break;
      case 13: Home(extra); break;
      case 15:
        Media(extra);
        extra.resize(3);  // the three codes that do something
        break;
      case 17: Menu(extra); break;
      case 19: Back(extra); break;
      default: break;
    }
    if (!extra.empty()) {
      extra.front().delayMs = 0;
      Place(line, at + 30, extra);
    }
  }
  Flatten(line, start, out);
}

}  // namespace tavrel::sim
