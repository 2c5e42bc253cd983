#include "check/PortItems.h"

#include <algorithm>

#include "check/CheckTexts.h"

namespace tavrel {

std::vector<CheckLine> CheckNmeaPorts(const NmeaSettings& nmea, CheckProbe& probe, const RunningCopy& copy) {
  const std::optional<std::vector<std::string>>& writerMissing = copy.missingPorts;
  std::vector<std::string> names;
  for (const std::string& name : {nmea.nmeaSendComm1, nmea.nmeaSendComm2}) {
    if (!name.empty()) names.push_back(name);
  }
  if (names.empty()) return {{CheckMark::None, "nmea-port", CheckText(TextId::CheckPortNotSet)}};
  const bool mayOpen = !copy.runs;
  std::vector<CheckLine> lines;
  for (const std::string& name : names) {
    const bool writerSaysMissing =
        writerMissing && std::find(writerMissing->begin(), writerMissing->end(), name) != writerMissing->end();
    // Presence is looked up without opening; the running copy's ports are never opened.
    PortState state = probe.Port(name, mayOpen);
    if (writerSaysMissing) state = PortState::Missing;
    switch (state) {
      case PortState::Missing:
        lines.push_back({CheckMark::Ng, "nmea-port", CheckText(TextId::CheckPortMissing, {name})});
        break;
      case PortState::Held:
        lines.push_back({CheckMark::Ng, "nmea-port", CheckText(TextId::CheckPortHeld, {name})});
        break;
      case PortState::Free:
        lines.push_back({CheckMark::Ok, "nmea-port", CheckText(TextId::CheckPortPresent, {name})});
        break;
      case PortState::NotOpened:
        lines.push_back({CheckMark::Ok, "nmea-port", CheckText(TextId::CheckPortInUseByTavrel, {name})});
        break;
    }
  }
  return lines;
}

}  // namespace tavrel
