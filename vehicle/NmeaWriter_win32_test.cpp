#include "vehicle/NmeaWriter.h"

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>

#include "base/WorkerThread.h"
#include "vehicle/SerialPort.h"
#include "vehicle/VehicleData.h"
#include "vehicle/testing/RecordingSerialPort.h"

namespace tavrel {
namespace {

using testing::FixedUtcClock;
using testing::RecordingSerialPort;

// The connection worker ended by TerminateThread in the middle of a write, before the ports
// are closed: ClosePorts neither blocks on it nor closes a handle the dead writer held, and
// no later write reaches a port.
TEST(NmeaWriterWin32Test, WorkerEndedByForceDuringAWrite) {
  RecordingSerialPort ports;
  FixedUtcClock clock;
  NmeaWriter writer(ports, clock, 50);
  VehicleFix fix;
  writer.InitNmeaOutput(fix, "COM1", "COM2", 1, 1, 1.025, 1.025);
  fix.sendReady = 1;
  const SerialPortHandle port1 = writer.port1();
  ASSERT_NE(port1, NoPort);

  HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ports.SetWriteHook([inside] {
    SetEvent(inside);
    Sleep(INFINITE);  // a write that never completes
  });
  auto worker = WorkerThread::Start([&] {
    writer.WriteNmeaSentences(fix);
    return 0u;
  });
  ASSERT_TRUE(worker);
  ASSERT_EQ(WaitForSingleObject(inside, 10000), WAIT_OBJECT_0);
  EXPECT_FALSE(StopWorkerThread(*worker, 10));  // ends it by force
  ASSERT_TRUE(worker->WaitFor(10000));
  CloseHandle(inside);

  ports.SetWriteHook(nullptr);
  writer.ClosePorts();  // bounded: returns after 50 ms although the dead writer is still counted
  EXPECT_EQ(writer.port1(), NoPort);
  EXPECT_EQ(writer.port2(), NoPort);
  writer.WriteNmeaSentences(fix);
  writer.WriteNmeaSentences(fix);
  // The ports stay open until the process ends rather than being closed under the writer.
  EXPECT_TRUE(ports.IsOpen(port1));
  EXPECT_EQ(ports.CountOf(RecordingSerialPort::Event::Write), 0);
  EXPECT_EQ(ports.CountOf(RecordingSerialPort::Event::Close), 0);
  EXPECT_EQ(ports.Misuses(), 0);
}

TEST(OpenNmeaPortTest, NamesThatCannotBeOpenedGiveNone) {
  const std::string longest(4091, 'A');  // "\\.\" + 4091 characters: the whole buffer
  for (const std::string& name :
       {std::string("TAVREL_NO_SUCH_PORT"), longest, longest + "A", std::string(100000, 'B'),
        std::string("\\\\.\\COM99"), std::string("NUL")}) {  // NUL opens but is no serial port
    EXPECT_EQ(OpenNmeaPort(name), NoPort) << name.substr(0, 20) << " (" << name.size() << ")";
  }
}

TEST(OpenNmeaPortTest, WriterWithTheRealDriverLeavesUnopenablePortsNone) {
  auto driver = CreateSerialPortDriver();
  auto clock = CreateUtcClock();
  NmeaWriter writer(*driver, *clock);
  VehicleFix fix;
  writer.InitNmeaOutput(fix, std::string(5000, 'C'), "TAVREL_NO_SUCH_PORT", 1, 1, 1.025, 1.025);
  EXPECT_EQ(writer.port1(), NoPort);
  EXPECT_EQ(writer.port2(), NoPort);
  const UtcTime now = clock->Now();
  EXPECT_GE(now.year, 2020);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  writer.ClosePorts();
}

}  // namespace
}  // namespace tavrel
