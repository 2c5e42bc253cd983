#include "check/PortItems.h"

#include <gtest/gtest.h>

#include "check/CheckTexts.h"
#include "check/testing/FakeCheckProbe.h"

namespace tavrel {
namespace {

using testing::FakeCheckProbe;

NmeaSettings Ports(std::string comm1, std::string comm2) {
  NmeaSettings nmea;
  nmea.nmeaSendComm1 = std::move(comm1);
  nmea.nmeaSendComm2 = std::move(comm2);
  return nmea;
}

CheckLine Line(CheckMark mark, TextId id, const char* port) { return {mark, "nmea-port", CheckText(id, {port})}; }

TEST(PortItems, OneLinePerConfiguredPort) {
  FakeCheckProbe probe;
  probe.ports = {{"COM3", PortState::Free}, {"COM5", PortState::Held}};
  struct Case {
    const char* what;
    NmeaSettings nmea;
    std::vector<CheckLine> expected;
  };
  const Case cases[] = {
      {"none set", Ports("", ""), {{CheckMark::None, "nmea-port", CheckText(TextId::CheckPortNotSet)}}},
      {"present and missing",
       Ports("COM3", "COM9"),
       {Line(CheckMark::Ok, TextId::CheckPortPresent, "COM3"), Line(CheckMark::Ng, TextId::CheckPortMissing, "COM9")}},
      {"the second only, held by another program",
       Ports("", "COM5"),
       {Line(CheckMark::Ng, TextId::CheckPortHeld, "COM5")}},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckNmeaPorts(c.nmea, probe, RunningCopy{}), c.expected) << c.what;
}

TEST(PortItems, TheRunningCopysPortsAreNeverOpened) {
  FakeCheckProbe probe;
  probe.ports = {{"COM3", PortState::Free}, {"COM4", PortState::Free}};
  // Another copy runs: present ports are not opened.
  EXPECT_EQ(CheckNmeaPorts(Ports("COM3", "COM9"), probe, RunningCopy{true, std::nullopt}),
            (std::vector<CheckLine>{Line(CheckMark::Ok, TextId::CheckPortInUseByTavrel, "COM3"),
                                    Line(CheckMark::Ng, TextId::CheckPortMissing, "COM9")}));
  // Inside the running copy its writers say which are missing, even where the name still exists.
  EXPECT_EQ(CheckNmeaPorts(Ports("COM3", "COM4"), probe, RunningCopy{true, std::vector<std::string>{"COM4"}}),
            (std::vector<CheckLine>{Line(CheckMark::Ok, TextId::CheckPortInUseByTavrel, "COM3"),
                                    Line(CheckMark::Ng, TextId::CheckPortMissing, "COM4")}));
  EXPECT_TRUE(probe.opened.empty());
  // No copy runs: each present port is opened for a moment.
  CheckNmeaPorts(Ports("COM3", "COM4"), probe, RunningCopy{});
  EXPECT_EQ(probe.opened, (std::vector<std::string>{"COM3", "COM4"}));
}

}  // namespace
}  // namespace tavrel
