#include "check/LinuxItems.h"

#include <map>

#include <gtest/gtest.h>

#include "check/CheckTexts.h"
#include "check/LinuxCheck.h"
#include "diag/testing/FakeLogClock.h"
#include "settings/testing/FakeSettingsStore.h"

namespace tavrel {
namespace {

struct FakeLinuxProbe final : LinuxProbe {
  BluezObjects bluez;
  std::map<std::string, PathAccess> paths;  // not named: missing
  bool enabled = true;
  bool lingers = false;
  BluezObjects Bluez() override { return bluez; }
  PathAccess Access(const std::string& path) override {
    auto found = paths.find(path);
    return found == paths.end() ? PathAccess::Missing : found->second;
  }
  bool UnitEnabled() override { return enabled; }
  bool Lingers() override { return lingers; }
};

struct FakeInhibitor final : KeepAwake {
  bool granted = true;
  int held = 0;
  bool Hold() override { return granted && ++held; }
  void Release() override { --held; }
};

TEST(LinuxItems, BluetoothdAndItsAdapter) {
  BluezObjects bluez;
  EXPECT_EQ(CheckBluetoothd(bluez),
            (CheckLine{CheckMark::Ng, "bluetoothd", CheckText(TextId::CheckBluetoothdMissing)}));
  EXPECT_EQ(CheckAdapter(bluez), (CheckLine{CheckMark::Ng, "bluetooth-radio", CheckText(TextId::CheckAdapterNone)}));
  bluez.reached = true;
  bluez.adapters = {{"hci0", "00:1A:7D:DA:71:13", false}, {"hci1", "00:00:00:00:00:01", true}};
  EXPECT_EQ(CheckBluetoothd(bluez).mark, CheckMark::Ok);
  EXPECT_EQ(CheckAdapter(bluez), (CheckLine{CheckMark::Ng, "bluetooth-radio",
                                            CheckText(TextId::CheckAdapterOff, {"hci0 (00:1A:7D:DA:71:13)"})}));
  bluez.adapters[0].powered = true;
  EXPECT_EQ(CheckAdapter(bluez), (CheckLine{CheckMark::Ok, "bluetooth-radio",
                                            CheckText(TextId::CheckAdapterPowered, {"hci0 (00:1A:7D:DA:71:13)"})}));
}

TEST(LinuxItems, CarUnitPairedTrustedNamed) {
  const BluezDevice phone{"Phone", "66:77:88:99:AA:BB", true, true};
  const BluezDevice unpaired{"SPH-DA99 X", "12:34:56:78:9A:BC", false, true};
  const BluezDevice untrusted{"SPH-DA091", "0A:0B:0C:0D:0E:0F", true, false};
  const BluezDevice car{"SPH-DA09", "00:11:22:33:44:55", true, true};
  struct Case {
    std::vector<BluezDevice> devices;
    CheckLine expected;
  };
  const Case cases[] = {
      {{phone, unpaired}, {CheckMark::Ng, "car-unit", CheckText(TextId::CheckCarUnitNoneLinux)}},
      {{untrusted},
       {CheckMark::Ng, "car-unit",
        CheckText(TextId::CheckCarUnitNotTrusted, {"SPH-DA091", "0A:0B:0C:0D:0E:0F", "0A:0B:0C:0D:0E:0F"})}},
      {{phone, untrusted, car},
       {CheckMark::Ok, "car-unit", CheckText(TextId::CheckCarUnitTrusted, {"SPH-DA09", "00:11:22:33:44:55"})}},
  };
  for (const Case& c : cases) {
    BluezObjects bluez{true, {}, c.devices};
    EXPECT_EQ(CheckCarUnitLinux(bluez), c.expected) << c.devices.size();
  }
}

TEST(LinuxItems, DevicesByTheirRights) {
  FakeLinuxProbe probe;
  probe.paths = {
      {"/dev/uinput", PathAccess::Denied}, {"/dev/ttyUSB0", PathAccess::Writable}, {"/dev/ttyS0", PathAccess::Denied}};
  EXPECT_EQ(CheckUinput(PathAccess::Missing),
            (CheckLine{CheckMark::Ng, "uinput", CheckText(TextId::CheckUinputMissing)}));
  EXPECT_EQ(CheckUinput(PathAccess::Denied),
            (CheckLine{CheckMark::Ng, "uinput", CheckText(TextId::CheckUinputDenied)}));
  EXPECT_EQ(CheckUinput(PathAccess::Writable).mark, CheckMark::Ok);
  NmeaSettings nmea;
  EXPECT_EQ(CheckDevicePorts(nmea, probe),
            (std::vector<CheckLine>{{CheckMark::None, "nmea-port", CheckText(TextId::CheckPortNotSet)}}));
  nmea.nmeaSendComm1 = "/dev/ttyUSB0";
  nmea.nmeaSendComm2 = "/dev/ttyS0";
  EXPECT_EQ(CheckDevicePorts(nmea, probe),
            (std::vector<CheckLine>{
                {CheckMark::Ok, "nmea-port", CheckText(TextId::CheckDevicePortWritable, {"/dev/ttyUSB0"})},
                {CheckMark::Ng, "nmea-port", CheckText(TextId::CheckDevicePortDenied, {"/dev/ttyS0"})}}));
  nmea.nmeaSendComm1 = "";
  nmea.nmeaSendComm2 = "/dev/ttyUSB9";
  EXPECT_EQ(CheckDevicePorts(nmea, probe),
            (std::vector<CheckLine>{
                {CheckMark::Ng, "nmea-port", CheckText(TextId::CheckDevicePortMissing, {"/dev/ttyUSB9"})}}));
}

TEST(LinuxItems, FeedInhibitorAndService) {
  // The UDP feed, the TCP feed or both: the one gpsd should take is named, with its recipe.
  struct Case {
    int udp, tcp;
    CheckLine want;
  };
  const Case cases[] = {
      {0, 0, {CheckMark::None, "gpsd-feed", CheckText(TextId::CheckFeedOff)}},
      {0, 10110, {CheckMark::Ok, "gpsd-feed", CheckText(TextId::CheckFeedTcp, {"10110", "10110"})}},
      {10111, 0, {CheckMark::Ok, "gpsd-feed", CheckText(TextId::CheckFeedUdp, {"10111", "10111"})}},
      {10111, 2947, {CheckMark::Ok, "gpsd-feed", CheckText(TextId::CheckFeedUdp, {"10111", "10111"})}},
  };
  for (const Case& c : cases) {
    NmeaSettings nmea;
    nmea.nmeaUdpPort = c.udp;
    nmea.nmeaTcpPort = c.tcp;
    EXPECT_EQ(CheckGpsdFeed(nmea), c.want) << c.udp << " " << c.tcp;
  }
  EXPECT_NE(CheckText(TextId::CheckFeedUdp, {"1", "1"}).find("gpsd udp://127.0.0.1:1"), std::string::npos);
  FakeInhibitor inhibitor;
  EXPECT_EQ(CheckInhibit(inhibitor).mark, CheckMark::Ok);
  EXPECT_EQ(inhibitor.held, 0);  // let go at once
  inhibitor.granted = false;
  EXPECT_EQ(CheckInhibit(inhibitor), (CheckLine{CheckMark::Ng, "inhibit", CheckText(TextId::CheckInhibitRefused)}));
  EXPECT_EQ(CheckService(false, true).mark, CheckMark::Ng);
  EXPECT_EQ(CheckService(true, false).text, CheckText(TextId::CheckServiceEnabled));
  EXPECT_EQ(CheckService(true, true).text, CheckText(TextId::CheckServiceEnabledLinger));
}

struct NoFile final : SettingsFileSteps {
  ReadResult ReadAll(const std::string&, std::string&) override { return ReadResult::Read; }
  bool CreateTemp(const std::string&) override { return false; }
  bool WriteTemp(std::string_view) override { return false; }
  bool FlushTemp() override { return false; }
  bool CloseTemp() override { return false; }
  bool MoveOver(const std::string&, const std::string&) override { return false; }
  void Remove(const std::string&) override {}
};

TEST(LinuxCheck, EveryItemInTheReportsOrder) {
  FakeLinuxProbe probe;
  probe.bluez = {true, {{"hci0", "00:1A:7D:DA:71:13", true}}, {{"SPH-DA09", "00:11:22:33:44:55", true, true}}};
  probe.paths = {{"/dev/uinput", PathAccess::Writable}, {"/tmp/nmea", PathAccess::Writable}};
  probe.enabled = false;
  FakeInhibitor inhibitor;
  FakeSettingsStore settings(
      "[config]\nnmea_send_comm1=/tmp/nmea\nnmea_send_comm2=/dev/ttyUSB0\nnmea_tcp_port=10110\n"
      "rfcomm_channel=40\n");
  NoFile files;
  testing::FakeLogClock clock;
  LinuxCheckParts parts{probe, inhibitor, settings, files, clock};
  std::string ids;
  for (const CheckLine& line : CheckLinuxPc(parts, "/h/.config/tavrel/tavrel_config.ini")) {
    ids += (line.mark == CheckMark::Ok ? "OK " : line.mark == CheckMark::Ng ? "NG " : "-- ") + line.id + "\n";
  }
  EXPECT_EQ(ids,
            "OK bluetoothd\nOK bluetooth-radio\nOK car-unit\nOK uinput\nOK nmea-port\nNG nmea-port\nOK gpsd-feed\n"
            "OK inhibit\nNG service\nNG settings\n-- link\n");
  const std::vector<CheckLine> lines = CheckLinuxPc(parts, "x");
  EXPECT_EQ(lines[9].id, "settings");
  EXPECT_NE(lines[9].text.find("rfcomm_channel"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
