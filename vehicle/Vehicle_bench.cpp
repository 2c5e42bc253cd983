#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "vehicle/NmeaWriter.h"
#include "vehicle/VehicleData.h"
#include "vehicle/testing/RecordingSerialPort.h"
#include "vehicle/testing/VehicleBody.h"

namespace tavrel {
namespace {

// One RMC+GGA pair, as WriteNmeaSentences formats it after every sent command.
void BM_FormatNmeaPair(benchmark::State& state) {
  VehicleFix fix;
  fix.latitude = 35.68;
  fix.longitude = -139.77;
  fix.altitude = 40.0;
  fix.bearing = 90.0;
  fix.speed = 36.0;
  fix.sendReady = 1;
  const UtcTime time{2024, 3, 5, 1, 2, 3};
  NmeaBuffer buffer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNmeaSentences(fix, time, buffer));
    benchmark::ClobberMemory();
    fix.latitude += 1e-7;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNmeaPair);

// One vehicle-data command, a mix of satellite, dead-reckoning and no-data commands.
void BM_DecodeVehicleData(benchmark::State& state) {
  std::vector<testing::VehicleBody> bodies;
  for (int i = 0; i < 64; ++i) {
    if (i % 16 == 15) {
      bodies.push_back(testing::VehicleBody().Flags(0x00, 0x00));
    } else if (i % 4 == 0) {
      bodies.push_back(testing::VehicleBody::Satellite(128448.0 + i, 503172.0 - i)
                           .Altitude(40)
                           .Speed(36)
                           .SatelliteHeading(static_cast<std::uint16_t>(i * 1000)));
    } else {
      bodies.push_back(testing::VehicleBody::DeadReckoning(i * 0.2, 1.5f, -0.5f)
                           .Speed(36)
                           .DeadReckoningHeading(static_cast<std::uint16_t>(i * 997)));
    }
  }
  VehicleFix fix;
  ResetVehicleFix(fix, 5, 5, 1.025, 1.025);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeVehicleData(fix, bodies[next].data()));
    benchmark::ClobberMemory();
    next = (next + 1) % bodies.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeVehicleData);

// Stand-in serial ports for the frame benchmark, on their writers' threads: one that takes
// nothing holds each write for a whole slice; a 9600-baud one takes a byte per 1.04 ms.
class StandInPorts final : public SerialPortDriver {
 public:
  explicit StandInPorts(bool takesNothing) : takesNothing_(takesNothing) {}
  SerialPortHandle Open(std::string_view) override { return ++next_; }
  int Write(SerialPortHandle, const char*, int length) override {
    const int taken = takesNothing_ ? 0 : std::min(length, WriteSliceMs * 96 / 100);
    const int us = takesNothing_ ? WriteSliceMs * 1000 : taken * 1042;
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return taken;
  }
  void Close(SerialPortHandle) override {}

 private:
  bool takesNothing_;
  std::atomic<SerialPortHandle> next_{0};
};

// The connection worker's cost of one vehicle-data frame: formatting and the hand-over to the
// ports' writers, at the car unit's pace of a frame every 200 ms.
void BM_VehicleFrameWrite(benchmark::State& state) {
  const bool takesNothing = state.range(0) == 0;
  StandInPorts ports(takesNothing);
  testing::FixedUtcClock clock;
  NmeaWriter nmea(ports, clock, Ticks{}, nullptr);
  VehicleFix fix;
  nmea.InitNmeaOutput(fix, "COM5", takesNothing ? "" : "COM6", 1, 1, 1.025, 1.025);
  fix.latitude = 35.68;
  fix.longitude = 139.77;
  fix.sendReady = 1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    nmea.WriteNmeaSentences(fix);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    fix.latitude += 1e-7;
    std::this_thread::sleep_for(std::chrono::milliseconds(takesNothing ? 1 : 200));
  }
  nmea.ClosePorts();
}
// 0: one port that takes nothing; 1: two ports at 9600 baud.
BENCHMARK(BM_VehicleFrameWrite)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
}  // namespace tavrel

BENCHMARK_MAIN();
