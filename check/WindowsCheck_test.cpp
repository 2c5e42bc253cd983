#include "check/WindowsCheck.h"

#include <gtest/gtest.h>

#include "autostart/testing/FakeLogonTask.h"
#include "base/testing/EventLog.h"
#include "bluetooth/HeadsetService.h"
#include "bluetooth/testing/FakeServiceControl.h"
#include "bluetooth/testing/ListedDevices.h"
#include "check/testing/FakeCheckProbe.h"
#include "diag/testing/FakeLogClock.h"
#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

using namespace tavrel::testing;

// One file that exists (or not); nothing is ever written by the check.
struct OneFile final : SettingsFileSteps {
  bool exists = true;
  int writes = 0;
  ReadResult ReadAll(const std::string&, std::string& bytes) override {
    bytes = "[config]\n";
    return exists ? ReadResult::Read : ReadResult::Missing;
  }
  bool CreateTemp(const std::string&) override { return ++writes, false; }
  bool WriteTemp(std::string_view) override { return ++writes, false; }
  bool FlushTemp() override { return false; }
  bool CloseTemp() override { return false; }
  bool MoveOver(const std::string&, const std::string&) override { return ++writes, false; }
  void Remove(const std::string&) override { ++writes; }
};

struct Pc {
  FakeCheckProbe probe;
  ListedDevices devices{{Paired("SPH-DA09", 0x1)}};
  EventLog serviceLog;
  FakeServiceControl services{serviceLog};
  FixedMonitors monitors;
  FakeLogonTask logonTask;
  TablePowerActions powerActions;
  FakeSettingsStore settings;
  OneFile files;
  FakeLogClock clock;

  explicit Pc(std::string_view ini) : settings(ini) { monitors.monitors = {{0, 0, 800, 480}}; }
  std::vector<CheckLine> Check(const RunningCopy& copy = {}) {
    WindowsCheckParts parts{probe, devices, services, monitors, logonTask, powerActions, settings, files, clock};
    return CheckWindowsPc(parts, "C:\\Users\\u\\AppData\\Roaming\\Tavrel\\tavrel_config.ini", copy);
  }
};

std::string Report(const std::vector<CheckLine>& lines) {
  std::string marks;
  for (const CheckLine& line : lines) {
    marks += line.mark == CheckMark::Ok ? "OK " : line.mark == CheckMark::Ng ? "NG " : "-- ";
    marks += line.id + "\n";
  }
  return marks;
}

TEST(WindowsCheck, EveryItemInTheReportsOrder) {
  Pc pc("[config]\nnmea_send_comm1=COM3\nnmea_send_comm2=COM4\nauto_power_off=1\n");
  pc.probe.ports = {{"COM3", PortState::Free}};
  EXPECT_EQ(Report(pc.Check()),
            "OK admin\n"
            "OK bluetooth-radio\n"
            "OK car-unit\n"
            "OK hands-free\n"
            "OK nmea-port\n"
            "NG nmea-port\n"
            "OK car-unit-monitor\n"
            "-- logon-task\n"
            "OK power-action\n"
            "OK settings\n"
            "-- link\n");
  EXPECT_EQ(pc.files.writes, 0);
}

TEST(WindowsCheck, EachItemReadsItsOwnPart) {
  // Under Wine: no radio, no car unit, no hands-free service, no car unit monitor; the file's
  // bt_authenticate, auto_power_off and its ranges reach their items.
  Pc pc("[config]\nbt_authenticate=0\nauto_power_off=2\nposition_renew_interval=9\n");
  pc.probe.elevated = false;
  pc.probe.radio = RadioState::None;
  pc.devices.devices = {{"SPH-DA09", 0x1, false, true}};
  pc.services.serviceExists = false;
  pc.monitors.monitors = {{0, 0, 1024, 768}};
  pc.logonTask.registered = true;
  pc.powerActions.missing[2] = "no hibernation (S4) on this PC";
  pc.files.exists = false;
  std::vector<CheckLine> lines = pc.Check();
  EXPECT_EQ(Report(lines),
            "NG admin\n"
            "NG bluetooth-radio\n"
            "OK car-unit\n"  // not authenticated, but bt_authenticate=0 lets it connect
            "-- hands-free\n"
            "-- nmea-port\n"
            "NG car-unit-monitor\n"
            "OK logon-task\n"
            "NG power-action\n"
            "-- settings\n"
            "-- link\n");
  pc.files.exists = true;
  lines = pc.Check();
  EXPECT_EQ(lines[8].id, "settings");
  EXPECT_NE(lines[8].text.find("position_renew_interval"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
