#include "check/BluetoothItems.h"

#include <gtest/gtest.h>

#include "base/testing/EventLog.h"
#include "bluetooth/HeadsetService.h"
#include "bluetooth/testing/FakeServiceControl.h"
#include "bluetooth/testing/ListedDevices.h"
#include "check/CheckTexts.h"

namespace tavrel {
namespace {

using testing::ListedDevices;
using testing::Paired;

TEST(BluetoothItems, RadioMissingOffAndOn) {
  EXPECT_EQ(CheckBluetoothRadio(RadioState::None),
            (CheckLine{CheckMark::Ng, "bluetooth-radio", CheckText(TextId::CheckRadioNone)}));
  EXPECT_EQ(CheckBluetoothRadio(RadioState::Off),
            (CheckLine{CheckMark::Ng, "bluetooth-radio", CheckText(TextId::CheckRadioOff)}));
  EXPECT_EQ(CheckBluetoothRadio(RadioState::On).mark, CheckMark::Ok);
}

TEST(BluetoothItems, AddressAsWindowsShowsIt) {
  EXPECT_EQ(BluetoothAddressText(0x0011223344AAull), "00:11:22:33:44:AA");
  EXPECT_EQ(BluetoothAddressText(0xFFFFFFFFFFFFull), "FF:FF:FF:FF:FF:FF");
}

TEST(BluetoothItems, CarUnitNamedWithItsAddressAndWhetherItAuthenticated) {
  KnownDevice phone = Paired("Phone", 0x1);
  KnownDevice remembered{"SPH-DA09", 0xA1B2C3D4E5F6, false, true};
  KnownDevice authenticated = Paired("SPH-DA99X", 0x010203040506);
  KnownDevice seenOnly{"SPH-DA01", 0x5, false, false};
  struct Case {
    const char* what;
    std::vector<KnownDevice> devices;
    bool btAuthenticate;
    CheckLine expected;
  };
  const Case cases[] = {
      {"no devices", {}, true, {CheckMark::Ng, "car-unit", CheckText(TextId::CheckCarUnitNone)}},
      {"only a phone and a car unit merely seen",
       {phone, seenOnly},
       true,
       {CheckMark::Ng, "car-unit", CheckText(TextId::CheckCarUnitNone)}},
      {"remembered, not authenticated",
       {phone, remembered},
       true,
       {CheckMark::Ng, "car-unit", CheckText(TextId::CheckCarUnitNotAuthenticated, {"SPH-DA09", "A1:B2:C3:D4:E5:F6"})}},
      {"the same with bt_authenticate=0",
       {remembered},
       false,
       {CheckMark::Ok, "car-unit",
        CheckText(TextId::CheckCarUnitNotAuthenticatedAllowed, {"SPH-DA09", "A1:B2:C3:D4:E5:F6"})}},
      {"an authenticated one after a remembered one",
       {remembered, phone, authenticated},
       true,
       {CheckMark::Ok, "car-unit", CheckText(TextId::CheckCarUnitAuthenticated, {"SPH-DA99X", "01:02:03:04:05:06"})}},
  };
  for (const Case& c : cases) {
    ListedDevices devices(c.devices);
    EXPECT_EQ(CheckCarUnit(devices, c.btAuthenticate), c.expected) << c.what;
    EXPECT_GE(devices.closes, 1) << c.what;
  }
}

TEST(BluetoothItems, HandsFreeServiceItsStateOrNoneOrUnreadable) {
  testing::EventLog log;
  testing::FakeServiceControl control(log);
  control.state = static_cast<std::uint32_t>(ServiceControl::State::Running);
  EXPECT_EQ(CheckHandsFree(control),
            (CheckLine{CheckMark::Ok, "hands-free", CheckText(TextId::CheckHandsFreeRunning, {"BthHFSrv"})}));
  control.state = static_cast<std::uint32_t>(ServiceControl::State::Stopped);
  control.name = std::string(AudioGatewayServiceName);
  EXPECT_EQ(CheckHandsFree(control),
            (CheckLine{CheckMark::Ok, "hands-free", CheckText(TextId::CheckHandsFreeStopped, {"BTAGService"})}));
  EXPECT_TRUE(control.open.empty());  // every handle closed again
  control.serviceExists = false;
  EXPECT_EQ(CheckHandsFree(control), (CheckLine{CheckMark::None, "hands-free", CheckText(TextId::CheckHandsFreeNone)}));
  control.managerOpens = false;
  EXPECT_EQ(CheckHandsFree(control).mark, CheckMark::Ng);
  // Looking never stops or starts it.
  EXPECT_EQ(control.stopRequests, 0);
  EXPECT_EQ(log.Count("Start"), 0);
}

}  // namespace
}  // namespace tavrel
