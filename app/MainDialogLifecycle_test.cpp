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
                          "read ew_vector_adjust", "read nmea_tcp_port", "nmea [COM7][] 1 1", "read auto_power_off",
                          "read auto_power_off_wait", "power watch 2 5", "host running=1"));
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

TEST(MainDialogLifecycle, StopWithoutStartOnlyClearsHostRunning) {
  Fixture f("");
  f.flags.hostRunning = 1;
  f.run.Stop();
  EXPECT_TRUE(f.log.Take().empty());
  EXPECT_EQ(f.flags.hostRunning, 0);
}

}  // namespace
}  // namespace tavrel
