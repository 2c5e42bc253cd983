// car-monitor-probe: lists the monitors Windows reports and whether one of them is a car
// unit's, through the same calls the power watch makes. For tests; it never acts on power.
#include <cstdio>

#include <windows.h>

#include "power/PowerWatch.h"

int wmain() {
  auto monitors = tavrel::CreateMonitorList();
  for (const tavrel::MonitorRect& m : monitors->Monitors()) {
    std::printf("monitor %d %d %d %d\n", m.left, m.top, m.right, m.bottom);
  }
  std::printf("car unit monitor: %d\n", tavrel::CarMonitorFound(*monitors) ? 1 : 0);
  return 0;
}
