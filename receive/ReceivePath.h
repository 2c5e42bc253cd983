#pragma once
#include "base/StatusPanel.h"
#include "input/ButtonState.h"
#include "input/KeyInjector.h"
#include "input/TouchInjector.h"
#include "input/TouchReport.h"
#include "link/FrameAssembler.h"
#include "receive/CommandHandlers.h"
#include "receive/LinkLatency.h"
#include "vehicle/NmeaWriter.h"
#include "vehicle/VehicleFix.h"

namespace tavrel {

// Everything a connection worker hands the received bytes to: the assembler, the records the
// commands change, the key and touch injectors, the NMEA output and the command handlers,
// wired together. The operating system's seams are taken by reference, so the product passes
// its own and every test, fuzz target and benchmark passes fakes. Nothing in here allocates
// once built. One for the process; never reset while the program runs.
struct ReceivePath {
  ReceivePath(KeyOutput& keyOutput, TouchOutput& touchOutput, MonitorLookup& monitors, SerialPortDriver& serialPorts,
              UtcClock& clock, StatusPanel& status)
      : keys(keyOutput, buttons),
        touch(touchOutput, monitors, keys, touchReport),
        nmea(serialPorts, clock),
        handlers(fix, nmea, touch, keys, buttons, touchReport, status, latency) {}
  // The product's: a writer thread per NMEA output.
  ReceivePath(KeyOutput& keyOutput, TouchOutput& touchOutput, MonitorLookup& monitors, SerialPortDriver& serialPorts,
              UtcClock& clock, StatusPanel& status, const Ticks& ticks, NmeaLog nmeaLog)
      : keys(keyOutput, buttons),
        touch(touchOutput, monitors, keys, touchReport),
        nmea(serialPorts, clock, ticks, std::move(nmeaLog)),
        handlers(fix, nmea, touch, keys, buttons, touchReport, status, latency) {}
  ReceivePath(const ReceivePath&) = delete;
  ReceivePath& operator=(const ReceivePath&) = delete;

  VehicleFix fix;
  TouchReport touchReport;
  ButtonState buttons;
  FrameAssembler assembler;
  KeyInjector keys;
  TouchInjector touch;
  NmeaWriter nmea;
  LinkLatency latency;
  CommandHandlers handlers;
};

}  // namespace tavrel
