#include "bluetooth/CarUnitFinder.h"

#include <vector>

#include <gtest/gtest.h>

#include "bluetooth/LoopbackTransport.h"
#include "bluetooth/testing/ListedDevices.h"

namespace tavrel {
namespace {

using testing::ListedDevices;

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
  ListedDevices devices({{"Phone", 1}, {"SPH-DA9", 2}, {"SPH-DA990", 3}, {"SPH-DA0123", 4}});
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
  ListedDevices some({{"sph-da0x", 1}, {"SPH-DA9", 2}});
  CarUnit carUnit;
  EXPECT_FALSE(FindCarUnit(some, carUnit));
  EXPECT_EQ(some.closes, 1);

  ListedDevices none({});
  EXPECT_FALSE(FindCarUnit(none, carUnit));
  EXPECT_EQ(none.closes, 0);
}

TEST(FindKnownCarUnit, APeerIsACarUnitOnlyWhenAKnownDeviceAtItsAddressHasACarUnitName) {
  const std::vector<KnownDevice> known = {
      {"Phone", 0x10},   {"sph-da0x", 0x20},  {"SPH-DA9", 0x30},    {"SPH-DA0123", 0x40},
      {"Headset", 0x50}, {"SPH-DA990", 0x50}, {"SPH-DA0777", 0x60},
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
