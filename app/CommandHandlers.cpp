#include "app/CommandHandlers.h"

#include "app/DetailText.h"
#include "vehicle/VehicleData.h"

namespace tavrel {

void CommandHandlers::VehicleData(const std::uint8_t* body) {
  // Both always: the writer itself tests whether the fix is due.
  DecodeVehicleData(fix, body);
  nmea.WriteNmeaSentences(fix);
}

void CommandHandlers::ButtonCommand(const std::uint8_t* body, int bodyLength, FrameSender& link) {
  keys.HandleButtonCommand(body, bodyLength, link);
}

void CommandHandlers::TouchCommand(const std::uint8_t* body, int bodyLength) {
  touch.HandleTouchCommand(body, bodyLength);
}

void CommandHandlers::MediaCommand(const std::uint8_t* body) { keys.HandleMediaCommand(body); }

void CommandHandlers::RefreshDetailText() {
  if (!status.IsWindowVisible()) return;
  status.SetText(StatusControl::DetailText, FormatDetailText(buttons, touchReport, fix, detail));
}

}  // namespace tavrel
