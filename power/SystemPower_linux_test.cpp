// The DRM connectors of a small fake sysfs tree as the power watch sees them.
#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/TempFolder.h"
#include "power/SystemPower.h"

namespace tavrel {
namespace {

struct FakeSysfs {
  void Connector(const std::string& name, const std::string& status, const std::string& modes) {
    std::filesystem::path dir = folder.Path() / "class/drm" / name;
    std::filesystem::create_directories(dir);
    testing::TempFolder::WriteBytes((dir / "status").string(), status + "\n");
    testing::TempFolder::WriteBytes((dir / "modes").string(), modes);
  }
  std::vector<MonitorRect> Monitors() { return CreateDrmMonitorList(folder.Path().string())->Monitors(); }
  testing::TempFolder folder;
};

TEST(DrmMonitorList, ConnectedConnectorsWithTheirFirstMode) {
  FakeSysfs sysfs;
  sysfs.Connector("card0-HDMI-A-1", "connected", "1280x720\n1920x1080\n");
  sysfs.Connector("card0-eDP-1", "connected", "1920x1080\n");
  sysfs.Connector("card0-DP-1", "disconnected", "720x480\n");
  sysfs.Connector("card1-VGA-1", "connected", "");     // no mode yet
  sysfs.Connector("card1", "connected", "800x480\n");  // the device, not a connector
  std::vector<MonitorRect> monitors = sysfs.Monitors();
  ASSERT_EQ(monitors.size(), 2u);
  int car = 0;
  for (const MonitorRect& m : monitors) car += IsCarUnitMonitor(m);
  EXPECT_EQ(car, 1);
}

TEST(DrmMonitorList, CarUnitSizesAndTexts) {
  struct Case {
    const char* mode;
    bool carUnit;
  } cases[] = {{"720x480\n", true},  {"720x480i\n", true}, {"800x480\n", true},
               {"1280x720\n", true}, {"480x720\n", false}, {"1024x768\n", false},
               {"x480\n", false},    {"720\n", false},     {"-720x480\n", false}};
  for (const Case& c : cases) {
    FakeSysfs sysfs;
    sysfs.Connector("card0-HDMI-A-1", "connected", c.mode);
    auto list = CreateDrmMonitorList(sysfs.folder.Path().string());
    EXPECT_EQ(CarMonitorFound(*list), c.carUnit) << c.mode;
  }
}

TEST(DrmMonitorList, NoDrmFolderNoMonitors) {
  testing::TempFolder empty;
  EXPECT_TRUE(CreateDrmMonitorList(empty.Path().string())->Monitors().empty());
}

// The touch device's resolution comes from the car unit's own EDID: its first detailed timing
// descriptor's image size in millimetres when it has one, else bytes 21 and 22 in centimetres,
// on the connector whose first mode is a car unit's; nothing else counts.
TEST(CarUnitScreenSize, FromTheCarUnitConnectorsEdid) {
  // widthMm/heightMm: the first descriptor's image size; -1: that descriptor is no timing (a
  // pixel clock of 0, as a monitor name's descriptor has).
  auto edid = [](int widthCm, int heightCm, int widthMm = -1, int heightMm = -1) {
    std::string bytes(128, '\0');
    const char header[8] = {0, '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', 0};
    bytes.replace(0, 8, header, 8);
    bytes[21] = static_cast<char>(widthCm);
    bytes[22] = static_cast<char>(heightCm);
    if (widthMm >= 0) {
      bytes[54] = '\x1D';  // 33.25 MHz
      bytes[55] = '\x0D';
      bytes[66] = static_cast<char>(widthMm & 0xFF);
      bytes[67] = static_cast<char>(heightMm & 0xFF);
      bytes[68] = static_cast<char>((widthMm >> 8) << 4 | (heightMm >> 8));
    } else {
      bytes[66] = bytes[67] = '\x55';  // ignored: not a timing descriptor
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string carEdid;
    bool found;
    int width, height;
  } cases[] = {
      {"a 7-inch car unit", edid(15, 9), true, 150, 90},
      {"millimetres of the first timing", edid(15, 9, 154, 86), true, 154, 86},
      {"high nibbles of the millimetres", edid(60, 34, 598, 336), true, 598, 336},
      {"a timing without a size: centimetres", edid(15, 9, 0, 0), true, 150, 90},
      {"a timing's size without centimetres", edid(0, 0, 154, 86), true, 154, 86},
      {"no size (aspect ratio only)", edid(0, 0), false, 0, 0},
      {"height unknown", edid(15, 0), false, 0, 0},
      {"not an EDID", std::string(128, 'x'), false, 0, 0},
      {"a short block", edid(15, 9).substr(0, 64), false, 0, 0},
      {"no edid file", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSysfs sysfs;
    sysfs.Connector("card0-eDP-1", "connected", "1920x1080\n");  // the PC's own screen comes first
    testing::TempFolder::WriteBytes((sysfs.folder.Path() / "class/drm/card0-eDP-1/edid").string(), edid(34, 19));
    sysfs.Connector("card0-HDMI-A-1", "connected", "800x480\n");
    if (!c.carEdid.empty())
      testing::TempFolder::WriteBytes((sysfs.folder.Path() / "class/drm/card0-HDMI-A-1/edid").string(), c.carEdid);
    int width = 0, height = 0;
    EXPECT_EQ(CarUnitScreenSize(sysfs.folder.Path().string(), width, height), c.found);
    if (c.found) {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
    }
  }
}

}  // namespace
}  // namespace tavrel
