#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/Ticks.h"
#include "base/WorkerThread.h"
#include "vehicle/SerialPort.h"

namespace tavrel {

// A line for the support log (and, on Linux, the journal).
using NmeaLog = std::function<void(const std::string& line)>;

// What one output has done since it started.
struct NmeaPortCounters {
  long long written = 0;   // pairs written whole
  long long replaced = 0;  // pairs a newer one replaced before their first byte was written
  long long errors = 0;    // writes that failed (the output was then closed)
};

// One output of the NMEA sentences (a serial port, a TCP client) with a thread of its own.
// The connection worker hands it the newest RMC+GGA pair and never waits for the output; the
// thread writes whole pairs at the output's pace. A pair that has not begun is replaced by a
// newer one, a pair that has begun is finished, so a reader never gets half a sentence
// followed by another, and nothing queues.
//
// A named port that cannot be opened, that fails while writing, or whose device hangs up
// while it is idle (asked once a tick) is closed, logged and tried again every RetryTicks. An
// output that is open already (a TCP client) ends instead, and also once it has taken nothing
// for StallTicks. The port is opened, written and closed only on the writer's
// thread: no other thread ever touches its handle.
class NmeaPortWriter {
 public:
  static constexpr int RetryTicks = 10;
  static constexpr int StallTicks = 20;

  // A serial port by name, opened through the driver on the writer's thread. Not started.
  static std::unique_ptr<NmeaPortWriter> ForPort(SerialPortDriver& driver, std::string name, const Ticks& ticks,
                                                 NmeaLog log);
  // An output that is open already (a TCP client): never reopened; the writer ends, and closes
  // it, when a write fails.
  static std::unique_ptr<NmeaPortWriter> ForOpen(SerialPortDriver& driver, SerialPortHandle port, std::string name,
                                                 const Ticks& ticks, NmeaLog log);

  // Starts the writer's thread (once).
  void Start();
  // Stops the thread, waiting at most NmeaStopWaitMs for it.
  ~NmeaPortWriter();
  NmeaPortWriter(const NmeaPortWriter&) = delete;
  NmeaPortWriter& operator=(const NmeaPortWriter&) = delete;

  // From the connection worker: the newest pair, length bytes (at most NmeaPairCapacity).
  void Offer(const char* pair, int length);
  // Raises the stop flag; the thread closes the output after at most one driver write slice.
  void RequestStop();
  // RequestStop, then a wait of at most waitMs; a thread still in its driver's write then has
  // that write cancelled and is waited for as long again. True when the thread has ended.
  bool Stop(int waitMs);

  const std::string& name() const;
  // The handle open now, NoPort while the port is closed.
  SerialPortHandle port() const;
  // The writer has said that the port cannot be opened (or failed), and it has not come back.
  bool Missing() const;
  NmeaPortCounters Counters() const;
  // The thread has ended (a client whose write failed, or a stop).
  bool Ended() const;

  struct State;

 private:
  explicit NmeaPortWriter(std::shared_ptr<State> state);
  // Shared with the thread, so that a thread that outlives a bounded stop never uses freed
  // memory.
  std::shared_ptr<State> state_;
  std::unique_ptr<WorkerThread> thread_;
};

// Room for one RMC+GGA pair.
inline constexpr int NmeaPairCapacity = 512;

// The counters as one support-log line: "NMEA COM5: 120 written, 3 replaced, 0 write errors".
std::string NmeaCountersLine(const std::string& name, const NmeaPortCounters& counters);

}  // namespace tavrel
