#include "app/MainDialogLifecycle.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/EventLog.h"
#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

using ::testing::ElementsAre;

using testing::EventLog;

// The settings file, logging each key as it is read.
class LoggedSettings : public SettingsStore {
 public:
  LoggedSettings(std::string_view ini, EventLog& log) : file(ini), log(log) {}
  int ReadInt(std::string_view section, std::string_view key, int codeDefault) override {
    log.Add("read " + std::string(key));
    return file.ReadInt(section, key, codeDefault);
  }
  std::string ReadText(std::string_view section, std::string_view key, std::string_view codeDefault) override {
    log.Add("read " + std::string(key));
    return file.ReadText(section, key, codeDefault);
  }
  bool WriteInt(std::string_view section, std::string_view key, int value) override {
    return file.WriteInt(section, key, value);
  }
  FakeSettingsStore file;
  EventLog& log;
};

// The parts, with threads that behave like the real ones: they end within a tick of their
// flag being cleared, unless told to hang (a host thread inside the hands-free control).
class FakeParts : public WindowPart, public LinkPart, public PowerPart {
 public:
  FakeParts(SharedFlags& flags, const Ticks& ticks, EventLog& log) : flags(flags), ticks(ticks), log(log) {}

  void AddTrayIcon() override { log.Add("tray add"); }
  void MoveWindow(const WindowPosition& p) override {
    log.Add("move " + std::to_string(p.left) + "," + std::to_string(p.top));
  }
  void InitInputInjection(std::uint32_t menu, std::uint32_t back) override {
    char text[64];
    std::snprintf(text, sizeof text, "input %08X %08X", menu, back);
    log.Add(text);
  }
  void InitNmeaOutput(const NmeaSettings& s) override {
    log.Add("nmea [" + s.nmeaSendComm1 + "][" + s.nmeaSendComm2 + "] " + std::to_string(s.positionRenewInterval) + " " +
            std::to_string(s.degreeRenewInterval));
  }
  bool StartPowerWatch(const PowerSettings& s) override {
    log.Add("power watch " + std::to_string(s.autoPowerOff) + " " + std::to_string(s.autoPowerOffWait));
    return true;
  }
  void StopPowerWatch() override { log.Add("power watch stopped"); }
  std::unique_ptr<WorkerThread> StartHostThread() override {
    log.Add("host running=" + std::to_string(flags.hostRunning.load()));
    if (hangingHost) {
      // A host thread caught in the hands-free control: it looks at no flag and touches
      // nothing of the fixture, so it may outlive it. It only yields, so that being ended by
      // force never leaves a lock of the runtime held (a sleep may hold one).
      return WorkerThread::Start([hang = hangingHost] {
        while (*hang) std::this_thread::yield();
        return 0u;
      });
    }
    return WorkerThread::Start([this] {
      while (flags.hostRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      log.Add("host ended");
      return 0u;
    });
  }
  void RemoveTrayIcon() override { log.Add("tray remove"); }
  void CloseNmeaPorts() override { log.Add("ports closed"); }
  void SetKeyChords(std::uint32_t menu, std::uint32_t back) override {
    char text[64];
    std::snprintf(text, sizeof text, "chords %08X %08X", menu, back);
    log.Add(text);
  }
  bool RestartNmeaOutput(const NmeaSettings& s) override {
    log.Add("nmea restart [" + s.nmeaSendComm1 + "]");
    return nmeaRestarts;
  }
  bool nmeaRestarts = true;
  void SetDeadReckoning(const NmeaSettings& s) override {
    log.Add("dead reckoning " + std::to_string(s.positionRenewInterval) + " " + std::to_string(s.degreeRenewInterval));
  }

  std::shared_ptr<std::atomic<bool>> hangingHost;
  SharedFlags& flags;
  const Ticks& ticks;
  EventLog& log;
};

// The fake threads notice a cleared flag within a millisecond; the tick is long enough for
// that even on a loaded machine, so a stop never runs into its bounded wait unless meant to.
struct Fixture {
  explicit Fixture(std::string_view ini, int tickMs = 200)
      : ticks{tickMs}, settings(ini, log), parts(flags, ticks, log), run(flags, ticks, settings, parts, parts, parts) {}
  SharedFlags flags;
  Ticks ticks;
  EventLog log;
  LoggedSettings settings;
  FakeParts parts;
  MainDialogLifecycle run;
};

TEST(MainDialogLifecycle, EachGroupIsReadJustBeforeItsUserAndTheHostComesLast) {
  Fixture f(
      "[config]\r\nnmea_send_comm1=COM7\r\nmenu_btn= 0011001B\r\nauto_power_off=2\r\n"
      "auto_power_off_wait=5\r\n[window]\r\ntop=-20\r\nleft=5000\r\n");
  f.run.Start();
  EXPECT_THAT(f.log.Take(),
              ElementsAre("tray add", "read left", "read top", "move 5000,-20", "read menu_btn", "read back_btn",
                          "input 0011001B 0111007B", "read nmea_send_comm1", "read nmea_send_comm2",
                          "read position_renew_interval", "read degree_renew_interval", "read ns_vector_adjust",
                          "read ew_vector_adjust", "read nmea_tcp_port", "read nmea_udp_port", "nmea [COM7][] 1 1",
                          "read auto_power_off", "read auto_power_off_wait", "power watch 2 5", "host running=1"));
  EXPECT_TRUE(f.run.PowerWatchStarted());

  f.run.Stop();
  EXPECT_THAT(f.log.Take(), ElementsAre("power watch stopped", "tray remove", "host ended", "ports closed"));
  EXPECT_EQ(f.flags.hostRunning, 0);
  EXPECT_EQ(f.flags.powerWatchRunning, 0);
}

TEST(MainDialogLifecycle, NoPowerWatchUnlessAutoPowerOffIsAboveZero) {
  for (const char* ini : {"", "[config]\r\nauto_power_off=0\r\n", "[config]\r\nauto_power_off=-1\r\n"}) {
    Fixture f(ini);
    f.run.Start();
    std::vector<std::string> events = f.log.Take();
    EXPECT_EQ(events.back(), "host running=1") << ini;
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("power watch"); }),
        0)
        << ini;
    EXPECT_FALSE(f.run.PowerWatchStarted());
    f.run.Stop();
    EXPECT_THAT(f.log.Take(), ElementsAre("tray remove", "host ended", "ports closed"));
  }
}

TEST(MainDialogLifecycle, AHostThreadThatDoesNotEndIsGivenUpAndThePortsStillClose) {
  Fixture f("", 5);
  auto hang = std::make_shared<std::atomic<bool>>(true);
  f.parts.hangingHost = hang;
  f.run.Start();
  f.log.Take();
  f.run.Stop();  // waits five ticks, then ends the thread by force (where the platform can)
  EXPECT_THAT(f.log.Take(), ElementsAre("tray remove", "ports closed"));
  *hang = false;  // a POSIX thread cannot be ended by force: it ends by itself
}

// Only what the settings window changed is applied, the link left running; what cannot be
// applied is named, and named again until the restart.
TEST(MainDialogLifecycle, ReapplyChangesOnlyWhatChanged) {
  const std::string start = "[config]\r\nnmea_send_comm1=COM7\r\nauto_power_off=1\r\n";
  Fixture f(start);
  f.run.Start();
  f.run.NoteStartSettings(0, 1, "auto");
  f.log.Take();
  auto unlogged = [&](const std::string& ini) {
    f.settings.file = FakeSettingsStore(ini);
    std::vector<std::string> later = f.run.Reapply();
    std::vector<std::string> events;
    for (std::string& e : f.log.Take()) {
      if (!e.starts_with("read ")) events.push_back(e);
    }
    return std::make_pair(events, later);
  };

  auto [events, later] = unlogged(start);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(later.empty());

  std::tie(events, later) = unlogged(start + "menu_btn=0100007A\r\n[window]\r\nleft=40\r\n");
  EXPECT_THAT(events, ElementsAre("move 40,32", "chords 0100007A 0111007B"));
  EXPECT_TRUE(later.empty());

  // A new wait restarts the watch; mode 0 stops it for good.
  std::tie(events, later) = unlogged(start + "auto_power_off_wait=9\r\nmenu_btn=0100007A\r\n[window]\r\nleft=40\r\n");
  EXPECT_THAT(events, ElementsAre("power watch stopped", "power watch 1 9"));
  std::tie(events, later) =
      unlogged("[config]\r\nnmea_send_comm1=COM7\r\nauto_power_off=0\r\nmenu_btn=0100007A\r\n[window]\r\nleft=40\r\n");
  EXPECT_THAT(events, ElementsAre("power watch stopped"));
  EXPECT_FALSE(f.run.PowerWatchStarted());

  // New ports and TCP feed reopen at once; new dead-reckoning settings go to the worker, and
  // only what changed moves: the intervals alone reopen no port.
  std::tie(events, later) = unlogged(
      "[config]\r\nnmea_send_comm1=COM9\r\nnmea_tcp_port=10110\r\nposition_renew_interval=5\r\nauto_power_off=0\r\n"
      "menu_btn=0100007A\r\n[window]\r\nleft=40\r\n");
  EXPECT_THAT(events, ElementsAre("nmea restart [COM9]", "dead reckoning 5 1"));
  EXPECT_TRUE(later.empty());
  std::tie(events, later) = unlogged(
      "[config]\r\nnmea_send_comm1=COM9\r\nnmea_tcp_port=10110\r\nposition_renew_interval=5\r\n"
      "degree_renew_interval=3\r\nauto_power_off=0\r\nmenu_btn=0100007A\r\n[window]\r\nleft=40\r\n");
  EXPECT_THAT(events, ElementsAre("dead reckoning 5 3"));
  std::tie(events, later) =
      unlogged("[config]\r\nnmea_send_comm1=COM7\r\nauto_power_off=0\r\nmenu_btn=0100007A\r\n[window]\r\nleft=40\r\n");
  EXPECT_THAT(events, ElementsAre("nmea restart [COM7]", "dead reckoning 1 1"));
  EXPECT_TRUE(later.empty());
  // The UDP feed alone restarts the outputs too.
  std::tie(events, later) = unlogged(
      "[config]\r\nnmea_send_comm1=COM7\r\nnmea_udp_port=10110\r\nauto_power_off=0\r\nmenu_btn=0100007A\r\n"
      "[window]\r\nleft=40\r\n");
  EXPECT_THAT(events, ElementsAre("nmea restart [COM7]"));
  EXPECT_TRUE(later.empty());

  // An output that cannot reopen now, and the three keys only a start reads.
  f.parts.nmeaRestarts = false;
  const std::string changed =
      "[config]\r\nnmea_send_comm1=COM8\r\nauto_power_off=0\r\nmenu_btn=0100007A\r\nbt_authenticate=0\r\n"
      "diag_log=1\r\nlanguage=en\r\n[window]\r\nleft=40\r\n";
  std::tie(events, later) = unlogged(changed);
  EXPECT_THAT(events, ElementsAre("nmea restart [COM8]"));
  EXPECT_THAT(later, ElementsAre("nmea_send_comm1", "nmea_udp_port", "bt_authenticate", "diag_log", "language"));
  std::tie(events, later) = unlogged(changed);
  EXPECT_THAT(later, ElementsAre("nmea_send_comm1", "nmea_udp_port", "bt_authenticate", "diag_log", "language"));

  f.run.Stop();
}

TEST(MainDialogLifecycle, StopWithoutStartOnlyClearsHostRunning) {
  Fixture f("");
  f.flags.hostRunning = 1;
  f.run.Stop();
  EXPECT_TRUE(f.log.Take().empty());
  EXPECT_EQ(f.flags.hostRunning, 0);
}

}  // namespace
}  // namespace tavrel
