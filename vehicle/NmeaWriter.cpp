#include "vehicle/NmeaWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "vehicle/NmeaTcpFeed.h"
#include "vehicle/NmeaUdpFeed.h"
#include "vehicle/VehicleData.h"

namespace tavrel {
namespace {

constexpr double KnotsPerKmh = 0.53996;

// NMEA carries the magnitude of an angle and tells the side by letter; a negative number
// with "N" or "E" would put the vehicle on the wrong side of the earth for every reader.
struct NmeaCoordinate {
  double angle;
  char hemisphere;
};

NmeaCoordinate ToCoordinate(double degrees, char positive, char negative) {
  return {ToNmeaAngle(std::fabs(degrees)), degrees < 0.0 ? negative : positive};
}

// snprintf's result when the text fitted within the limit, else -1.
int Fitted(int formatted) { return formatted >= 0 && formatted < NmeaSentenceLimit ? formatted : -1; }

}  // namespace

double ToNmeaAngle(double degrees) {
  const double d = std::floor(degrees);
  const double m = (degrees - d) * 60.0;
  const double w = std::floor(m);
  return (d * 100.0 + w) + (m - w);
}

void AppendNmeaChecksum(char* sentence, int length) {
  if (length <= 1) return;
  std::uint8_t sum = 0;
  for (int i = 1; i < length; ++i) {
    if (sentence[i] == '*') {
      // Two digits, CR, LF and the terminator take the places of "00", CR, LF and the
      // terminator of the template; with fewer places left the sentence stays as it is.
      if (i + 5 > length) return;
      std::snprintf(sentence + i + 1, 5, "%02X\r\n", sum);
      return;
    }
    sum ^= static_cast<std::uint8_t>(sentence[i]);
  }
}

int FormatNmeaSentences(const VehicleFix& fix, const UtcTime& time, NmeaBuffer& buffer) {
  const NmeaCoordinate lat = ToCoordinate(fix.latitude, 'N', 'S');
  const NmeaCoordinate lon = ToCoordinate(fix.longitude, 'E', 'W');
  char* const text = buffer.data();

  int length = 0;
  const int rmc = Fitted(std::snprintf(
      text, NmeaSentenceLimit, "$GPRMC,%02d%02d%02d.00,A,%lf,%c,%lf,%c,%.3lf,%.3lf,%02d%02d%02d,,,A*00\r\n", time.hour,
      time.minute, time.second, lat.angle, lat.hemisphere, lon.angle, lon.hemisphere, fix.speed * KnotsPerKmh,
      fix.bearing, time.day, time.month, time.year - 2000));
  if (rmc > 0) {
    AppendNmeaChecksum(text, rmc);
    length = rmc;
  }
  // length < 256, so this sentence and its terminator stay inside the 512-byte buffer.
  char* const gga = text + length;
  const int ggaLength = Fitted(std::snprintf(
      gga, NmeaSentenceLimit, "$GPGGA,%02d%02d%02d.00,%lf,%c,%lf,%c,1,08,1.0,%.3lf,M,0,M,,0000*00\r\n", time.hour,
      time.minute, time.second, lat.angle, lat.hemisphere, lon.angle, lon.hemisphere, fix.altitude));
  if (ggaLength > 0) {
    AppendNmeaChecksum(gga, ggaLength);
    length += ggaLength;
  }
  text[length] = '\0';  // drops what is left of a sentence that did not fit
  return length;
}

struct NmeaWriter::Outputs {
  std::unique_ptr<NmeaPortWriter> ports[2];
  std::unique_ptr<NmeaTcpFeed> feed;
  std::unique_ptr<NmeaUdpFeed> datagrams;
  std::vector<std::string> names;  // the ports named, in order

  void Offer(const char* pair, int length) {
    for (auto& p : ports)
      if (p) p->Offer(pair, length);
    if (feed) feed->Offer(pair, length);
    if (datagrams) datagrams->Offer(pair, length);
  }
  bool Stop(int waitMs) {
    // All stop flags first, so that the writers end together.
    for (auto& p : ports)
      if (p) p->RequestStop();
    bool ended = !feed || feed->Stop();
    for (auto& p : ports)
      if (p) ended = p->Stop(waitMs) && ended;
    return ended;
  }
};

NmeaWriter::NmeaWriter(SerialPortDriver& driver, UtcClock& clock, int closeWaitMs)
    : driver_(driver), clock_(clock), closeWaitMs_(closeWaitMs), threaded_(false) {}

NmeaWriter::NmeaWriter(SerialPortDriver& driver, UtcClock& clock, const Ticks& ticks, NmeaLog log)
    : driver_(driver),
      clock_(clock),
      closeWaitMs_(DefaultCloseWaitMs),
      threaded_(true),
      ticks_(ticks),
      log_(std::move(log)) {}

NmeaWriter::~NmeaWriter() {
  if (threaded_) StopWriters();
}

void NmeaWriter::InitNmeaOutput(VehicleFix& fix, std::string_view port1Name, std::string_view port2Name,
                                int positionRenewInterval, int degreeRenewInterval, double nsVectorAdjust,
                                double ewVectorAdjust, int tcpPort, int udpPort) {
  ResetVehicleFix(fix, positionRenewInterval, degreeRenewInterval, nsVectorAdjust, ewVectorAdjust);
  if (threaded_) {
    StartWriters({std::string(port1Name), std::string(port2Name), tcpPort, udpPort});
    return;
  }
  if (!port1Name.empty() && port1_.load() == NoPort) port1_.store(driver_.Open(port1Name));
  if (!port2Name.empty() && port2_.load() == NoPort) port2_.store(driver_.Open(port2Name));
}

void NmeaWriter::StartWriters(const NmeaOutputs& settings) {
  if (!threaded_) return;
  StopWriters();
  auto outputs = std::make_unique<Outputs>();
  int index = 0;
  for (const std::string& name : {settings.port1, settings.port2}) {
    if (!name.empty()) {
      outputs->ports[index] = NmeaPortWriter::ForPort(driver_, name, ticks_, log_);
      outputs->names.push_back(name);
    }
    ++index;
  }
  if (settings.tcpPort > 0 && settings.tcpPort <= 65535)
    outputs->feed = std::make_unique<NmeaTcpFeed>(static_cast<std::uint16_t>(settings.tcpPort), ticks_, log_);
  if (settings.udpPort > 0 && settings.udpPort <= 65535)
    outputs->datagrams = std::make_unique<NmeaUdpFeed>(static_cast<std::uint16_t>(settings.udpPort), log_);
  Outputs* started = outputs.release();
  outputs_.store(started);
  writerState_.fetch_and(~ClosedBit);
  // Started once published, so that their first log lines can already ask MissingPorts.
  for (auto& p : started->ports)
    if (p) p->Start();
}

bool NmeaWriter::StopWriters() {
  if (!threaded_) return true;
  writerState_.fetch_or(ClosedBit);
  const bool left = WaitForWriters();
  Outputs* outputs = outputs_.exchange(nullptr);
  if (!outputs) return left;
  // Every stop flag is raised first: the writers end together, normally within a slice.
  const bool ended = outputs->Stop(NmeaStopWaitMs);
  // A worker still counted may yet hand a pair to these outputs: they are then never freed.
  if (left) delete outputs;
  return left && ended;
}

bool NmeaWriter::EnterWriter() { return (writerState_.fetch_add(1) & ClosedBit) == 0; }

void NmeaWriter::WriteNmeaSentences(const VehicleFix& fix) {
  // Counted in before the outputs are read: see the class comment.
  const bool open = EnterWriter();
  if (threaded_) {
    Outputs* outputs = open ? outputs_.load() : nullptr;
    if (outputs && fix.sendReady > 0) {
      NmeaBuffer buffer;
      const int length = FormatNmeaSentences(fix, clock_.Now(), buffer);
      if (length > 0) outputs->Offer(buffer.data(), length);
    }
    LeaveWriter();
    return;
  }
  const SerialPortHandle port1 = open ? port1_.load() : NoPort;
  const SerialPortHandle port2 = open ? port2_.load() : NoPort;
  if ((port1 != NoPort || port2 != NoPort) && fix.sendReady > 0) {
    NmeaBuffer buffer;
    const int length = FormatNmeaSentences(fix, clock_.Now(), buffer);
    if (length > 0) {
      if (port1 != NoPort) driver_.Write(port1, buffer.data(), length);
      if (port2 != NoPort) driver_.Write(port2, buffer.data(), length);
    }
  }
  LeaveWriter();
}

void NmeaWriter::LeaveWriter() {
  // The last writer out after ClosePorts gave up waiting closes the direct ports itself.
  if (writerState_.fetch_sub(1) == (ClosedBit | 1) && !threaded_) CloseOpenPorts();
}

void NmeaWriter::CloseOpenPorts() {
  // Called only with the closed bit set and no writer inside. Each handle is taken exactly
  // once, by whichever of the closer and the last writer gets to it first.
  for (auto* port : {&port1_, &port2_}) {
    const SerialPortHandle handle = port->exchange(NoPort);
    if (handle != NoPort) driver_.Close(handle);
  }
}

bool NmeaWriter::WaitForWriters() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(closeWaitMs_);
  while (writerState_.load() != ClosedBit) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void NmeaWriter::ClosePorts() {
  if (threaded_) {
    StopWriters();
    return;
  }
  writerState_.fetch_or(ClosedBit);
  if (WaitForWriters()) CloseOpenPorts();  // otherwise left to the last writer out
}

SerialPortHandle NmeaWriter::Port(int index) const {
  if (writerState_.load() & ClosedBit) return NoPort;
  if (!threaded_) return (index == 0 ? port1_ : port2_).load();
  // Read on the user-interface thread, which alone frees the outputs.
  const Outputs* outputs = outputs_.load();
  return outputs && outputs->ports[index] ? outputs->ports[index]->port() : NoPort;
}

std::uint16_t NmeaWriter::TcpPort() const {
  const Outputs* outputs = outputs_.load();
  return outputs && outputs->feed ? outputs->feed->BoundPort() : 0;
}

std::uint16_t NmeaWriter::UdpPort() const {
  const Outputs* outputs = outputs_.load();
  return outputs && outputs->datagrams ? outputs->datagrams->port() : 0;
}

// Both are called from other threads (the worker at a link's end, a writer's log line):
// counted in like a hand-over, so that a stop never frees the outputs under them.
void NmeaWriter::LogCounters() {
  const Outputs* outputs = EnterWriter() ? outputs_.load() : nullptr;
  if (outputs && log_)
    for (const auto& p : outputs->ports)
      if (p) log_(NmeaCountersLine(p->name(), p->Counters()));
  if (outputs && log_ && outputs->datagrams)
    log_(NmeaCountersLine(outputs->datagrams->name(), outputs->datagrams->Counters()));
  LeaveWriter();
}

void NmeaWriter::SetDeadReckoning(int positionRenewInterval, int degreeRenewInterval, double nsVectorAdjust,
                                  double ewVectorAdjust) {
  std::lock_guard<std::mutex> lock(deadReckoningMutex_);
  deadReckoning_.positionRenewInterval = positionRenewInterval;
  deadReckoning_.degreeRenewInterval = degreeRenewInterval;
  deadReckoning_.nsVectorAdjust = nsVectorAdjust;
  deadReckoning_.ewVectorAdjust = ewVectorAdjust;
  deadReckoningPending_.store(true);
}

void NmeaWriter::TakeDeadReckoning(VehicleFix& fix) {
  if (!deadReckoningPending_.load()) return;  // the usual case: one load per frame
  std::lock_guard<std::mutex> lock(deadReckoningMutex_);
  fix.positionRenewInterval = deadReckoning_.positionRenewInterval;
  fix.degreeRenewInterval = deadReckoning_.degreeRenewInterval;
  fix.nsVectorAdjust = deadReckoning_.nsVectorAdjust;
  fix.ewVectorAdjust = deadReckoning_.ewVectorAdjust;
  deadReckoningPending_.store(false);
}

std::vector<std::string> NmeaWriter::MissingPorts() {
  std::vector<std::string> missing;
  const Outputs* outputs = EnterWriter() ? outputs_.load() : nullptr;
  if (outputs)
    for (const auto& p : outputs->ports)
      if (p && p->Missing()) missing.push_back(p->name());
  LeaveWriter();
  return missing;
}

}  // namespace tavrel
