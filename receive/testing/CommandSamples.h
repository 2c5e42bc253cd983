#pragma once
// Frames of every kind the receive path handles, as the car unit puts them on the wire, in an
// order that takes every handler through its states: touches of one and two points and their
// release, the home, menu and back buttons (with a back button held to the long press), media
// keys, vehicle data from satellites, by dead reckoning and without data, keep-alives, and
// frames that dispatch refuses. Run again and again, it has the same effects each time.
#include <string>
#include <vector>

#include "link/testing/CarUnitFrames.h"
#include "vehicle/testing/VehicleBody.h"

namespace tavrel::testing {

enum class SampleKind { Touch, Button, VehicleData, KeepAlive, Media, Refused };

struct CommandSample {
  SampleKind kind;
  Bytes wire;
};

inline Bytes VehicleBytes(const VehicleBody& body) { return Bytes(body.data(), body.data() + VehicleDataBodyLength); }

inline std::vector<CommandSample> EveryCommandKind() {
  std::vector<CommandSample> samples;
  auto add = [&samples](SampleKind kind, const Bytes& body) { samples.push_back({kind, WireFrame(body)}); };
  // Touch: down, moves, a second finger (long form), back to one, release.
  for (int i = 0; i < 4; ++i)
    add(SampleKind::Touch, {0x43, 0x00, 0x00, 0x40, 0x01, 0x00, static_cast<std::uint8_t>(0x10 * i), 0x9F, 0x20, 0x00});
  add(SampleKind::Touch, {0x43, 0x00, 0x00, 0x40, 0x02, 0x00, 0x40, 0x00, 0x20, 0x00, 0x00, 0x50, 0x00, 0x30, 0x00});
  add(SampleKind::Touch, {0x43, 0x00, 0x00, 0x40, 0x01, 0x00, 0x41, 0x00, 0x21, 0x00});
  add(SampleKind::Touch, {0x43, 0x00, 0x00, 0x40, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  // Buttons: home released then pressed (the Windows key), menu pressed and released (its
  // chord), back pressed, held to the long press, released.
  add(SampleKind::Button, {0x41, 0x00, 0x00});
  add(SampleKind::Button, {0x41, 0x00, 0x01});
  add(SampleKind::Button, {0x41, 0x02, 0x01, 0x01});
  add(SampleKind::Button, {0x41, 0x02, 0x01, 0xFF});
  add(SampleKind::Button, {0x41, 0x02, 0x02, 0x01});
  for (int i = 0; i < 100; ++i) add(SampleKind::Button, {0x41, 0x02, 0x02, 0x02});
  add(SampleKind::Button, {0x41, 0x02, 0x02, 0xFF});
  // Media: play/pause, next, previous, and a code without a key.
  for (std::uint8_t code : {0, 3, 4, 1}) add(SampleKind::Media, {0x51, 0x00, code});
  // Vehicle data: a satellite fix, dead reckoning from it, a report without data.
  add(SampleKind::VehicleData, VehicleBytes(VehicleBody::Satellite(35.5 * 3600, 139.25 * 3600).Altitude(40).Speed(52)));
  for (int i = 1; i <= 3; ++i)
    add(SampleKind::VehicleData, VehicleBytes(VehicleBody::DeadReckoning(100.0 * i, 1.5f, -2.25f).Speed(50)));
  add(SampleKind::VehicleData, VehicleBytes(VehicleBody().Flags(0x00, 0x00)));
  // Keep-alive requests.
  add(SampleKind::KeepAlive, {0x61, 0x00});
  add(SampleKind::KeepAlive, {0x61, 0x9F});
  // Refused: a bad checksum, a length the command does not take, a command nobody handles.
  samples.push_back(
      {SampleKind::Refused, WireFrame({0x43, 0x00, 0x00, 0x40, 0x01, 0x00, 0x10, 0x00, 0x20, 0x00}, 0x01)});
  add(SampleKind::Refused, {0x51, 0x00, 0x03, 0x00});
  add(SampleKind::Refused, {0x32, 0x00, 0x00});
  return samples;
}

inline Bytes WireOf(const std::vector<CommandSample>& samples) {
  Bytes wire;
  for (const CommandSample& s : samples) wire.insert(wire.end(), s.wire.begin(), s.wire.end());
  return wire;
}

}  // namespace tavrel::testing
