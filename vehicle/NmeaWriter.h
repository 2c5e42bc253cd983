#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Ticks.h"
#include "vehicle/NmeaPortWriter.h"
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

// Where the sentences go: up to two serial ports by name, loopback TCP on tcpPort and UDP
// datagrams to 127.0.0.1:udpPort (0: none).
struct NmeaOutputs {
  std::string port1;
  std::string port2;
  int tcpPort = 0;
  int udpPort = 0;
};

// Writes the fix as NMEA sentences to up to two serial ports, the TCP feed and the UDP feed.
//
// In the product (the constructor with ticks) each output has a writer thread of its own
// (NmeaPortWriter): the connection worker formats the pair and hands it over without waiting,
// and each port is opened, written, reopened and closed by its own writer alone. The direct
// form writes on the calling thread, once per pair, to ports opened at start-up: it serves
// the rigs whose recording ports answer at once.
//
// The outputs are read on the connection worker and stopped on the user-interface thread, and
// the worker may still run at that point: it may even have been ended by TerminateThread in
// the middle of a hand-over. So that nothing it uses is ever freed or closed under it, the
// worker and the stop share one atomic word:
//   - the worker adds 1 on entry and subtracts 1 when it leaves; it reads the outputs only
//     when the closed bit was clear at its entry;
//   - a stop sets the closed bit, so no later hand-over touches the outputs, then waits a
//     bounded time for the count to fall to 0 before it stops and frees them;
//   - if the count does not fall in time (a worker killed while counted), the outputs are
//     stopped but never freed, and in the direct form the last writer out (if any) closes the
//     ports. A worker killed inside a writer's short hand-over lock leaves that writer unable
//     to end: its port stays open until the process ends. Either way the user-interface thread
//     never waits without bound.
class NmeaWriter {
 public:
  static constexpr int DefaultCloseWaitMs = 500;

  // The direct form.
  NmeaWriter(SerialPortDriver& driver, UtcClock& clock, int closeWaitMs = DefaultCloseWaitMs);
  // The product's form: a writer thread per output.
  NmeaWriter(SerialPortDriver& driver, UtcClock& clock, const Ticks& ticks, NmeaLog log);
  ~NmeaWriter();
  NmeaWriter(const NmeaWriter&) = delete;
  NmeaWriter& operator=(const NmeaWriter&) = delete;

  // Start-up, on the user-interface thread: resets the fix with the four decoder settings and
  // starts the outputs (StartWriters). In the direct form each named port is opened at most
  // once.
  void InitNmeaOutput(VehicleFix& fix, std::string_view port1Name, std::string_view port2Name,
                      int positionRenewInterval, int degreeRenewInterval, double nsVectorAdjust, double ewVectorAdjust,
                      int tcpPort = 0, int udpPort = 0);
  // After each vehicle-data command, on the connection worker: RMC and GGA as one pair for
  // each output, port 1 first; nothing when there is no output or the fix is not marked for
  // sending.
  void WriteNmeaSentences(const VehicleFix& fix);
  // End, on the user-interface thread: stops every writer (each closes its own port) within
  // about a second; in the direct form port 1 then port 2, each only if open.
  void ClosePorts();

  // Changed settings, on the user-interface thread: StopWriters ends every writer and the
  // feed (as ClosePorts), StartWriters starts them again with these outputs. The fix and the
  // link are left as they are. Threaded form only.
  bool StopWriters();
  void StartWriters(const NmeaOutputs& outputs);

  // New dead-reckoning settings while running (the settings window, user-interface thread).
  // The fix is the connection worker's: it takes them at its next vehicle-data frame.
  void SetDeadReckoning(int positionRenewInterval, int degreeRenewInterval, double nsVectorAdjust,
                        double ewVectorAdjust);
  // Connection worker: puts settings handed over since the last call into the fix.
  void TakeDeadReckoning(VehicleFix& fix);

  // One support-log line per port with its counters (when a link ends); any thread.
  void LogCounters();
  // Ports named in the settings that their writers have found missing or failed and that have not
  // come back (for tavreld's status); any thread.
  std::vector<std::string> MissingPorts();

  // The handles writes go to; none once ClosePorts has begun (or while a port is closed).
  SerialPortHandle port1() const { return Port(0); }
  SerialPortHandle port2() const { return Port(1); }
  // The TCP feed's port once it listens; 0 without one.
  std::uint16_t TcpPort() const;
  // The port the UDP feed sends to; 0 without one.
  std::uint16_t UdpPort() const;

 private:
  struct Outputs;
  SerialPortHandle Port(int index) const;
  bool EnterWriter();
  void LeaveWriter();
  bool WaitForWriters();
  void CloseOpenPorts();

  SerialPortDriver& driver_;
  UtcClock& clock_;
  const int closeWaitMs_;
  const bool threaded_;
  const Ticks ticks_;
  const NmeaLog log_;
  // Direct form.
  std::atomic<SerialPortHandle> port1_{NoPort};
  std::atomic<SerialPortHandle> port2_{NoPort};
  // Threaded form: fixed from StartWriters to the next stop.
  std::atomic<Outputs*> outputs_{nullptr};
  // ClosedBit | number of workers inside WriteNmeaSentences.
  static constexpr int ClosedBit = 1 << 30;
  std::atomic<int> writerState_{0};
  // Dead-reckoning settings handed over to the worker, pending until it takes them.
  std::mutex deadReckoningMutex_;
  std::atomic<bool> deadReckoningPending_{false};
  VehicleFix deadReckoning_;
};

}  // namespace tavrel
