#include "vehicle/DevicePath.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(DevicePathTest, PrefixAndLengthLimit) {
  struct Case {
    std::size_t nameLength;
    bool fits;
  };
  // 4 + 4091 = 4095 characters and the terminator fill the buffer exactly.
  for (const Case c : {Case{5, true}, Case{4091, true}, Case{4092, false}, Case{4096, false}, Case{100000, false}}) {
    const std::u16string name(c.nameLength, u'A');
    // Exactly the capacity, on the heap, so that a write past it is caught.
    auto path = std::make_unique<char16_t[]>(DevicePathCapacity);
    EXPECT_EQ(FormDevicePath<char16_t>(name, path.get(), DevicePathCapacity), c.fits) << c.nameLength;
    const std::u16string formed(path.get());
    EXPECT_EQ(formed, c.fits ? u"\\\\.\\" + name : u"") << c.nameLength;
  }
}

TEST(DevicePathTest, NameIsUsedAsGiven) {
  char path[32];
  EXPECT_TRUE(FormDevicePath<char>("CNCA0", path, sizeof path));
  EXPECT_STREQ(path, "\\\\.\\CNCA0");
  EXPECT_TRUE(FormDevicePath<char>("\\\\.\\COM3", path, sizeof path));  // no second-guessing the caller
  EXPECT_STREQ(path, "\\\\.\\\\\\.\\COM3");
  EXPECT_FALSE(FormDevicePath<char>("COM3", path, 0));
}

}  // namespace
}  // namespace tavrel
