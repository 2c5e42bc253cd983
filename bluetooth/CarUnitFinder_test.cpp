#include "bluetooth/CarUnitFinder.h"

#include <gtest/gtest.h>

#include <vector>

#include "bluetooth/LoopbackTransport.h"
#include "bluetooth/testing/ListedDevices.h"

namespace tavrel {
namespace {

using testing::ListedDevices;
using testing::Paired;

TEST(CarUnitName, PrefixesAreExactAndCaseSensitive) {
  struct Case {
    const char* name;
    bool carUnit;
  } cases[] = {
      {"SPH-DA0123", true}, {"SPH-DA0", true},   {"SPH-DA990", true}, {"SPH-DA99", true},
      {"SPH-DA9", false},   {"sph-da0x", false}, {"SPH-DA", false},   {"", false},
      {"SPH-DA1", false},   {" SPH-DA0", false}, {"SPH-DA98", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCarUnitName(c.name), c.carUnit) << c.name;
}

TEST(FindCarUnit, FirstMatchingDeviceWinsAndTheSearchIsClosed) {
  ListedDevices devices({Paired("Phone", 1), Paired("SPH-DA9", 2), Paired("SPH-DA990", 3), Paired("SPH-DA0123", 4)});
  CarUnit carUnit;
  ASSERT_TRUE(FindCarUnit(devices, carUnit));
  EXPECT_EQ(carUnit.name, "SPH-DA990");
  EXPECT_EQ(carUnit.address, 3u);
  EXPECT_EQ(devices.closes, 1);
  EXPECT_EQ(devices.looked, 3u);
  EXPECT_TRUE(carUnit.Accepts(3));
  EXPECT_FALSE(carUnit.Accepts(4));
}

TEST(FindCarUnit, NoMatchClosesTheSearchAndNoDeviceNeedsNoClose) {
  ListedDevices some({Paired("sph-da0x", 1), Paired("SPH-DA9", 2)});
  CarUnit carUnit;
  EXPECT_FALSE(FindCarUnit(some, carUnit));
  EXPECT_EQ(some.closes, 1);

  ListedDevices none({});
  EXPECT_FALSE(FindCarUnit(none, carUnit));
  EXPECT_EQ(none.closes, 0);
}

TEST(FindKnownCarUnit, APeerIsACarUnitOnlyWhenAKnownDeviceAtItsAddressHasACarUnitName) {
  const std::vector<KnownDevice> known = {
      Paired("Phone", 0x10),   Paired("sph-da0x", 0x20),  Paired("SPH-DA9", 0x30),    Paired("SPH-DA0123", 0x40),
      Paired("Headset", 0x50), Paired("SPH-DA990", 0x50), Paired("SPH-DA0777", 0x60),
  };
  struct Case {
    std::uint64_t address;
    const char* name;  // nullptr: refused
  } cases[] = {
      {0x10, nullptr},     {0x20, nullptr},
      {0x30, nullptr},     {0x40, "SPH-DA0123"},
      {0x50, "SPH-DA990"}, {0x60, "SPH-DA0777"},  // the last one listed is looked at too
      {0x70, nullptr},     {0x0040 | (1ull << 40), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ListedDevices devices(known);
    CarUnit carUnit{"before", 1};
    EXPECT_EQ(FindKnownCarUnit(devices, c.address, carUnit), c.name != nullptr);
    EXPECT_EQ(devices.closes, 1);
    if (c.name) {
      EXPECT_EQ(carUnit.name, c.name);
      EXPECT_EQ(carUnit.address, c.address);
      EXPECT_TRUE(carUnit.Accepts(c.address));
    } else {
      EXPECT_EQ(carUnit.name, "before");
    }
  }

  ListedDevices none({});
  CarUnit carUnit;
  EXPECT_FALSE(FindKnownCarUnit(none, 0x40, carUnit));
  EXPECT_EQ(none.closes, 0);
}

// What the device record says decides, at the start-up search and at a peer's look-up alike:
// a device Windows has only seen, or is connected to without pairing, is passed over as if it
// were not listed, however it is named.
TEST(CarUnitRecord, OnlyADeviceWindowsHasPairedOrRemembersIsACarUnit) {
  struct Case {
    const char* flags;
    bool authenticated, remembered, connected;
    bool carUnit;
  } cases[] = {
      {"none", false, false, false, false},
      {"connected only", false, false, true, false},
      {"remembered", false, true, false, true},
      {"authenticated", true, false, false, true},
      {"authenticated and connected", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    KnownDevice impostor{"SPH-DA0666", 0x66, c.authenticated, c.remembered, c.connected};
    EXPECT_EQ(IsCarUnit(impostor), c.carUnit);

    // Listed before the user's own unit: the search passes over it or takes it.
    ListedDevices devices({Paired("Phone", 0x10), impostor, Paired("SPH-DA0123", 0x40)});
    CarUnit carUnit;
    ASSERT_TRUE(FindCarUnit(devices, carUnit));
    EXPECT_EQ(carUnit.name, c.carUnit ? "SPH-DA0666" : "SPH-DA0123");
    EXPECT_EQ(devices.closes, 1);

    // Connecting from its own address.
    ListedDevices atPeer({Paired("Phone", 0x10), impostor, Paired("SPH-DA0123", 0x40)});
    CarUnit peer{"before", 1};
    EXPECT_EQ(FindKnownCarUnit(atPeer, 0x66, peer), c.carUnit);
    EXPECT_EQ(peer.name, c.carUnit ? "SPH-DA0666" : "before");
    EXPECT_EQ(atPeer.closes, 1);

    // The only device with a car unit's name: no car unit at all unless it is paired.
    ListedDevices alone({Paired("Phone", 0x10), impostor});
    EXPECT_EQ(FindCarUnit(alone, carUnit), c.carUnit);
  }
}

TEST(LoopbackTransport, TheCarUnitIsAnyLoopbackPeerWithoutASearch) {
  LoopbackTransport transport(5150);
  CarUnit carUnit;
  ASSERT_TRUE(transport.FindCarUnit(carUnit));
  EXPECT_EQ(carUnit.name, "127.0.0.1:5150");
  EXPECT_TRUE(carUnit.Accepts(0x7F000001));
  EXPECT_TRUE(carUnit.Accepts(0x7F010203));
  EXPECT_FALSE(carUnit.Accepts(0x0A000001));
  EXPECT_FALSE(carUnit.Accepts(0xC0A80001));
  EXPECT_FALSE(carUnit.Accepts(0x00AA7F000001ull));
  // Nobody else is looked up: the loopback network is the whole rule.
  EXPECT_FALSE(transport.FindCarUnitAt(0x0A000001, carUnit));
  EXPECT_EQ(carUnit.name, "127.0.0.1:5150");
}

}  // namespace
}  // namespace tavrel
