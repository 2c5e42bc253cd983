#pragma once
// The program's receive path (the real assembler, dispatcher, handlers, injectors and NMEA
// writer) over recording fakes at the operating system's seams, for every test, fuzz target,
// soak and benchmark that drives it. Each rig is fresh: nothing is shared between two.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/testing/EventLog.h"
#include "base/testing/RecordingStatusPanel.h"
#include "input/testing/RecordingKeyOutput.h"
#include "input/testing/RecordingTouchOutput.h"
#include "link/CommandDispatcher.h"
#include "link/ConnectionWorker.h"
#include "link/testing/CarUnitFrames.h"
#include "link/testing/RecordingFrameSender.h"
#include "receive/ReceivePath.h"
#include "vehicle/testing/RecordingSerialPort.h"

namespace tavrel::testing {

// What the fakes keep: every effect, or only how many there were (a long run then keeps no
// memory, and the fakes allocate nothing).
enum class Keep { Everything, CountsOnly };

class ReceivePathRig {
 public:
  // `panel`: where the handlers write their status texts; none: the rig's recording panel.
  explicit ReceivePathRig(Keep keep = Keep::Everything, StatusPanel* panel = nullptr)
      : path(keyOutput, touchOutput, monitors, ports, clock, panel ? *panel : status), panel(panel ? *panel : status) {
    if (keep == Keep::CountsOnly) {
      keyOutput.CountOnly();
      touchOutput.CountOnly();
      ports.CountOnly();
      status.CountOnly();
      link.CountOnly();
    }
  }
  ReceivePathRig(const ReceivePathRig&) = delete;
  ReceivePathRig& operator=(const ReceivePathRig&) = delete;

  // Every effect on the outside as one ordered list of lines (see each fake for its line).
  void LogTo(EventLog* log) {
    keyOutput.LogTo(log);
    touchOutput.LogTo(log);
    ports.LogTo(log);
    status.LogTo(log);
    link.LogTo(log);
  }

  // Start-up as the main dialog does it: the chord codes and touch target, then the decoder
  // settings and the NMEA ports.
  void Start(std::string_view port1 = "COM1", std::string_view port2 = "", int positionRenewInterval = 1,
             int degreeRenewInterval = 1, double nsVectorAdjust = 1.025, double ewVectorAdjust = 1.025,
             void* dialog = nullptr) {
    path.touch.InitInputInjection(dialog, DefaultMenuChordCode, DefaultBackChordCode);
    path.nmea.InitNmeaOutput(path.fix, port1, port2, positionRenewInterval, degreeRenewInterval, nsVectorAdjust,
                             ewVectorAdjust);
  }

  // Received bytes, as a connection worker hands them on after the handshake.
  void Feed(const std::uint8_t* bytes, int count) {
    path.handlers.ChunkArrived();
    path.assembler.Feed(bytes, count, dispatcher);
  }
  void Feed(const Bytes& bytes) { Feed(bytes.data(), static_cast<int>(bytes.size())); }
  // One body handed to dispatch the way the assembler stores it: body, checksum, 0x9F.
  void Receive(const Bytes& body) {
    const Bytes stored = StoredFrame(body);
    dispatcher.DispatchFrame(stored.data(), static_cast<int>(stored.size()));
  }

  // What a connection worker over a real socket works with.
  LinkContext Link(SharedFlags& flags, const Ticks& ticks) {
    return {flags, panel, ticks, path.handlers, path.assembler};
  }

  RecordingKeyOutput keyOutput;
  RecordingTouchOutput touchOutput;
  FakeMonitorLookup monitors;
  RecordingSerialPort ports;
  FixedUtcClock clock;
  RecordingStatusPanel status;
  RecordingFrameSender link;
  ReceivePath path;
  CommandDispatcher dispatcher{link, path.handlers};

 private:
  StatusPanel& panel;
};

}  // namespace tavrel::testing
