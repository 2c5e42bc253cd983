#include "receive/CommandHandlers.h"

#include "receive/DetailText.h"
#include "vehicle/VehicleData.h"

namespace tavrel {

void CommandHandlers::VehicleData(const std::uint8_t* body) {
  // Both always: the writer itself tests whether the fix is due.
  nmea_.TakeDeadReckoning(fix_);
  DecodeVehicleData(fix_, body);
  nmea_.WriteNmeaSentences(fix_);
  latency_.Effect(LatencyKind::Nmea);
}

void CommandHandlers::ButtonCommand(const std::uint8_t* body, int bodyLength, FrameSender& link) {
  keys_.HandleButtonCommand(body, bodyLength, link);
  latency_.Effect(LatencyKind::Key);
}

void CommandHandlers::TouchCommand(const std::uint8_t* body, int bodyLength) {
  touch_.HandleTouchCommand(body, bodyLength);
  latency_.Effect(LatencyKind::Touch);
}

void CommandHandlers::MediaCommand(const std::uint8_t* body) {
  keys_.HandleMediaCommand(body);
  latency_.Effect(LatencyKind::Key);
}

void CommandHandlers::RefreshDetailText() {
  if (!status_.IsWindowVisible()) return;
  status_.SetText(StatusControl::DetailText, FormatDetailText(buttons_, touchReport_, fix_, detail_));
}

}  // namespace tavrel
