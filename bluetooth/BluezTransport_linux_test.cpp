#include <gtest/gtest.h>

#include "bluetooth/BluezTransport.h"

namespace tavrel {
namespace {

TEST(BluezTransport, BluetoothAddressText) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t address;
  } cases[] = {
      {"00:11:22:33:44:55", true, 0x001122334455},
      {"AA:bb:CC:dd:EE:ff", true, 0xAABBCCDDEEFF},
      {"00:11:22:33:44", false, 0},
      {"00:11:22:33:44:55:66", false, 0},
      {"00-11-22-33-44-55", false, 0},
      {"0G:11:22:33:44:55", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t address = 7;
    EXPECT_EQ(ParseBluetoothAddress(c.text, address), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(address, c.address) << c.text;
    }
  }
}

}  // namespace
}  // namespace tavrel
