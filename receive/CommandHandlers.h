#pragma once
#include "base/StatusPanel.h"
#include "input/ButtonState.h"
#include "input/KeyInjector.h"
#include "input/TouchInjector.h"
#include "input/TouchReport.h"
#include "link/CommandSink.h"
#include "receive/DetailText.h"
#include "receive/LinkLatency.h"
#include "vehicle/NmeaWriter.h"
#include "vehicle/VehicleFix.h"

namespace tavrel {

// The program's handlers for the commands dispatch accepts, all run on the connection
// worker: vehicle data to the fix and the NMEA ports, touch and buttons to the injectors,
// and the detail text from the three records they keep.
class CommandHandlers : public CommandSink {
 public:
  CommandHandlers(VehicleFix& fix, NmeaWriter& nmea, TouchInjector& touch, KeyInjector& keys,
                  const ButtonState& buttons, const TouchReport& touchReport, StatusPanel& status, LinkLatency& latency)
      : fix_(fix),
        nmea_(nmea),
        touch_(touch),
        keys_(keys),
        buttons_(buttons),
        touchReport_(touchReport),
        status_(status),
        latency_(latency) {}

  void VehicleData(const std::uint8_t* body) override;
  void ButtonCommand(const std::uint8_t* body, int bodyLength, FrameSender& link) override;
  void TouchCommand(const std::uint8_t* body, int bodyLength) override;
  void MediaCommand(const std::uint8_t* body) override;
  // Rewrites the detail area, only while the main window is visible: a hidden window keeps
  // its old text until the next command after it is shown again.
  void RefreshDetailText() override;
  // Touch contacts still down are lifted, so that the next link does not begin mid-drag.
  void LinkEnded() override { touch_.LiftContacts(); }
  void ChunkArrived() override { latency_.Arrived(); }

 private:
  VehicleFix& fix_;
  NmeaWriter& nmea_;
  TouchInjector& touch_;
  KeyInjector& keys_;
  const ButtonState& buttons_;
  const TouchReport& touchReport_;
  StatusPanel& status_;
  LinkLatency& latency_;     // each command's time from its arrival to its effect
  DetailTextBuffer detail_;  // the worker's own: a refresh allocates nothing
};

}  // namespace tavrel
