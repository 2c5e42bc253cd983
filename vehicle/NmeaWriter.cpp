#include "vehicle/NmeaWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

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

NmeaWriter::NmeaWriter(SerialPortDriver& driver, UtcClock& clock, int closeWaitMs)
    : driver_(driver), clock_(clock), closeWaitMs_(closeWaitMs) {}

void NmeaWriter::InitNmeaOutput(VehicleFix& fix, std::string_view port1Name, std::string_view port2Name,
                                int positionRenewInterval, int degreeRenewInterval, double nsVectorAdjust,
                                double ewVectorAdjust) {
  ResetVehicleFix(fix, positionRenewInterval, degreeRenewInterval, nsVectorAdjust, ewVectorAdjust);
  if (!port1Name.empty() && port1_.load() == NoPort) port1_.store(driver_.Open(port1Name));
  if (!port2Name.empty() && port2_.load() == NoPort) port2_.store(driver_.Open(port2Name));
}

void NmeaWriter::WriteNmeaSentences(const VehicleFix& fix) {
  // Counted in before the handles are read: see the class comment.
  const bool closed = (writerState_.fetch_add(1) & ClosedBit) != 0;
  const SerialPortHandle port1 = closed ? NoPort : port1_.load();
  const SerialPortHandle port2 = closed ? NoPort : port2_.load();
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
  // The last writer out after ClosePorts gave up waiting closes the ports itself.
  if (writerState_.fetch_sub(1) == (ClosedBit | 1)) CloseOpenPorts();
}

void NmeaWriter::CloseOpenPorts() {
  // Called only with the closed bit set and no writer inside. Each handle is taken exactly
  // once, by whichever of the closer and the last writer gets to it first.
  for (auto* port : {&port1_, &port2_}) {
    const SerialPortHandle handle = port->exchange(NoPort);
    if (handle != NoPort) driver_.Close(handle);
  }
}

void NmeaWriter::ClosePorts() {
  writerState_.fetch_or(ClosedBit);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(closeWaitMs_);
  while (writerState_.load() != ClosedBit) {
    if (std::chrono::steady_clock::now() >= deadline) return;  // left to the last writer out
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  CloseOpenPorts();
}

}  // namespace tavrel
