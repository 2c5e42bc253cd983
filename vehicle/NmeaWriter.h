#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "vehicle/SerialPort.h"
#include "vehicle/VehicleFix.h"

namespace tavrel {

// Each sentence is formatted with a limit of 256 bytes; the pair shares one buffer.
inline constexpr int NmeaSentenceLimit = 256;
using NmeaBuffer = std::array<char, 2 * NmeaSentenceLimit>;

// Degrees as NMEA's ddmm.mmmm: degrees times 100 plus minutes.
double ToNmeaAngle(double degrees);

// Puts the NMEA checksum (XOR of the bytes between '$' and '*') in the two places after the
// first '*' of the sentence, followed by CR LF. `sentence` holds `length` bytes of text and
// room for a terminator after them; the scan stops at `length` and nothing is written past
// sentence[length]. Without an asterisk, or without room for the digits, nothing changes.
void AppendNmeaChecksum(char* sentence, int length);

// Formats $GPRMC then $GPGGA for the fix at the given time into the buffer and returns the
// length of the text (terminated). A sentence that would not fit its 256 bytes (only with
// absurd values) is left out rather than cut, so nothing but whole sentences is ever sent.
int FormatNmeaSentences(const VehicleFix& fix, const UtcTime& time, NmeaBuffer& buffer);

// Writes the fix as NMEA sentences to up to two serial ports.
//
// The ports are written on the connection worker and closed on the user-interface thread,
// and the worker may still run at that point: it may even have been ended by TerminateThread
// in the middle of a write. So that no write ever uses a closed handle, and without any lock
// that a killed thread could leave held, writers and the closer share one atomic word:
//   - a writer adds 1 on entry and subtracts 1 after its last write; it reads the handles
//     only when the closed bit was clear at its entry;
//   - ClosePorts sets the closed bit, so no later writer touches a handle, then waits a
//     bounded time for the count of earlier writers to fall to 0 and closes the ports;
//   - if the count does not fall in time (a writer in a slow write), the last writer to leave
//     closes them instead. A writer killed while counted never leaves: its ports then stay
//     open until the process ends and Windows closes them. Either way the user-interface
//     thread never waits without bound and no handle is closed under a writer.
class NmeaWriter {
 public:
  static constexpr int DefaultCloseWaitMs = 500;

  NmeaWriter(SerialPortDriver& driver, UtcClock& clock, int closeWaitMs = DefaultCloseWaitMs);
  NmeaWriter(const NmeaWriter&) = delete;
  NmeaWriter& operator=(const NmeaWriter&) = delete;

  // Start-up, on the user-interface thread: resets the fix with the four decoder settings and
  // opens each port whose name is not empty. A port is opened at most once.
  void InitNmeaOutput(VehicleFix& fix, std::string_view port1Name, std::string_view port2Name,
                      int positionRenewInterval, int degreeRenewInterval, double nsVectorAdjust, double ewVectorAdjust);
  // After each vehicle-data command, on the connection worker: RMC and GGA in one write per
  // open port, port 1 first; nothing when no port is open or the fix is not marked for sending.
  void WriteNmeaSentences(const VehicleFix& fix);
  // End, on the user-interface thread: port 1 then port 2, each only if open, each set to none.
  void ClosePorts();

  // The handles writes go to; none once ClosePorts has begun.
  SerialPortHandle port1() const { return (writerState_.load() & ClosedBit) ? NoPort : port1_.load(); }
  SerialPortHandle port2() const { return (writerState_.load() & ClosedBit) ? NoPort : port2_.load(); }

 private:
  void LeaveWriter();
  void CloseOpenPorts();

  SerialPortDriver& driver_;
  UtcClock& clock_;
  const int closeWaitMs_;
  std::atomic<SerialPortHandle> port1_{NoPort};
  std::atomic<SerialPortHandle> port2_{NoPort};
  // ClosedBit | number of writers inside WriteNmeaSentences.
  static constexpr int ClosedBit = 1 << 30;
  std::atomic<int> writerState_{0};
};

}  // namespace tavrel
