#include "bluetooth/CarUnitFinder.h"

#include <gtest/gtest.h>

#include <vector>

#include "bluetooth/LoopbackTransport.h"

namespace tavrel {
namespace {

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

class ListedDevices : public DeviceEnumerator {
 public:
  explicit ListedDevices(std::vector<KnownDevice> devices) : devices_(std::move(devices)) {}
  bool First(KnownDevice& device) override { return Give(0, device); }
  bool Next(KnownDevice& device) override { return Give(position_ + 1, device); }
  void Close() override { ++closes; }
  int closes = 0;
  std::size_t looked = 0;

 private:
  bool Give(std::size_t at, KnownDevice& device) {
    position_ = at;
    if (at >= devices_.size()) return false;
    ++looked;
    device = devices_[at];
    return true;
  }
  std::vector<KnownDevice> devices_;
  std::size_t position_ = 0;
};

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
}

}  // namespace
}  // namespace tavrel
