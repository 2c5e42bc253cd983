#include "vehicle/SerialPort_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tavrel {
namespace {

TEST(NmeaPortSettingsWin32, TimeOutsReadAtOnceAndGiveUpAWriteAfterTheBudgetsShare) {
  for (int ports : {1, 2}) {
    const COMMTIMEOUTS t = NmeaPortTimeouts(ports);
    EXPECT_EQ(t.ReadIntervalTimeout, 0xFFFFFFFFu);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);  // not per byte
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 200u / ports);
  }
  EXPECT_EQ(NmeaPortQueueBytes, 4096u);
}

// Starting states a port may report: every bit set, every bit clear, and a port as a driver
// leaves it (even parity, DTR on, handshake limits and special characters set).
DCB EveryBitSet() {
  DCB dcb;
  std::memset(&dcb, 0xFF, sizeof dcb);
  return dcb;
}
DCB EveryBitClear() {
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  return dcb;
}
DCB AsADriverLeavesIt() {
  DCB dcb = EveryBitClear();
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = 115200;
  dcb.fBinary = 1;
  dcb.fOutxCtsFlow = 1;
  dcb.fOutxDsrFlow = 1;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fDsrSensitivity = 1;
  dcb.fTXContinueOnXoff = 1;
  dcb.fOutX = 1;
  dcb.fInX = 1;
  dcb.fErrorChar = 1;
  dcb.fNull = 1;
  dcb.fRtsControl = RTS_CONTROL_TOGGLE;
  dcb.fAbortOnError = 1;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.ErrorChar = '?';
  dcb.EofChar = 0x1A;
  dcb.EvtChar = '\n';
  return dcb;
}

TEST(NmeaPortSettingsWin32, StateSetsTheNmeaMembersAndKeepsEveryOtherOne) {
  for (const DCB& current : {EveryBitSet(), EveryBitClear(), AsADriverLeavesIt()}) {
    SCOPED_TRACE(::testing::Message() << "baud rate before " << current.BaudRate);
    const DCB dcb = NmeaPortState(current);

    EXPECT_EQ(dcb.DCBlength, 28u);  // sizeof(DCB) on x64
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 1u);
    EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fRtsControl, 0u);  // RTS_CONTROL_DISABLE
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.StopBits, 0);  // ONESTOPBIT

    EXPECT_EQ(dcb.fDtrControl, current.fDtrControl);
    EXPECT_EQ(dcb.fTXContinueOnXoff, current.fTXContinueOnXoff);
    EXPECT_EQ(dcb.fErrorChar, current.fErrorChar);
    EXPECT_EQ(dcb.fNull, current.fNull);
    EXPECT_EQ(dcb.fDummy2, current.fDummy2);
    EXPECT_EQ(dcb.wReserved, current.wReserved);
    EXPECT_EQ(dcb.XonLim, current.XonLim);
    EXPECT_EQ(dcb.XoffLim, current.XoffLim);
    EXPECT_EQ(dcb.Parity, current.Parity);
    EXPECT_EQ(dcb.XonChar, current.XonChar);
    EXPECT_EQ(dcb.XoffChar, current.XoffChar);
    EXPECT_EQ(dcb.ErrorChar, current.ErrorChar);
    EXPECT_EQ(dcb.EofChar, current.EofChar);
    EXPECT_EQ(dcb.EvtChar, current.EvtChar);
    EXPECT_EQ(dcb.wReserved1, current.wReserved1);
  }
}

// Ports that take nothing, through stand-ins for the serial functions: each write gives up
// after its port's time-out without taking a byte, and that time is counted. One vehicle-data
// frame then costs the worker no more than the budget, with one port or two; after each failed
// write the port's error state is cleared, and a later write that the port takes goes out.
std::map<HANDLE, COMMTIMEOUTS> timeouts;
std::vector<std::string> serialCalls;
DWORD spentMs = 0;
bool portsTakeNothing = true;
int nextPort = 0x40;

HANDLE WINAPI StandInCreate(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(nextPort++));
}
WINBOOL WINAPI StandInMask(HANDLE, DWORD) { return TRUE; }
WINBOOL WINAPI StandInSetup(HANDLE, DWORD, DWORD) { return TRUE; }
WINBOOL WINAPI StandInTimeouts(HANDLE port, LPCOMMTIMEOUTS t) {
  timeouts[port] = *t;
  return TRUE;
}
WINBOOL WINAPI StandInGetState(HANDLE, LPDCB dcb) {
  *dcb = AsADriverLeavesIt();
  return TRUE;
}
WINBOOL WINAPI StandInSetState(HANDLE, LPDCB) { return TRUE; }
WINBOOL WINAPI StandInWrite(HANDLE port, LPCVOID, DWORD length, LPDWORD written, LPOVERLAPPED) {
  const COMMTIMEOUTS& t = timeouts[port];
  serialCalls.push_back("WriteFile " + std::to_string(reinterpret_cast<std::uintptr_t>(port)));
  if (portsTakeNothing) {
    spentMs += t.WriteTotalTimeoutConstant + t.WriteTotalTimeoutMultiplier * length;
    *written = 0;
    return TRUE;  // a write that timed out succeeds with fewer bytes
  }
  *written = length;
  return TRUE;
}
WINBOOL WINAPI StandInClearError(HANDLE port, LPDWORD errors, LPCOMSTAT status) {
  serialCalls.push_back("ClearCommError " + std::to_string(reinterpret_cast<std::uintptr_t>(port)));
  if (errors) *errors = 0;
  if (status) *status = {};
  return TRUE;
}
WINBOOL WINAPI StandInCloseHandle(HANDLE) { return TRUE; }

TEST(NmeaPortSettingsWin32, AFrameToPortsThatTakeNothingCostsNoMoreThanTheBudget) {
  const SerialCalls calls{StandInCreate,   StandInMask,  StandInSetup,      StandInTimeouts,   StandInGetState,
                          StandInSetState, StandInWrite, StandInClearError, StandInCloseHandle};
  // 155 bytes: the worked example's pair of sentences.
  const std::string frame(155, 'x');
  for (int ports : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << ports << " ports");
    timeouts.clear();
    serialCalls.clear();
    spentMs = 0;
    portsTakeNothing = true;
    auto driver = CreateSerialPortDriver(calls);
    std::vector<SerialPortHandle> open;
    for (int i = 0; i < ports; ++i) open.push_back(driver->Open("COM" + std::to_string(i + 1)));
    for (SerialPortHandle port : open) driver->Write(port, frame.data(), static_cast<int>(frame.size()));
    EXPECT_LE(spentMs, NmeaWriteBudgetMs);
    EXPECT_GE(spentMs, NmeaWriteBudgetMs - 1);  // the budget is used, not wasted
    std::vector<std::string> wanted;
    for (SerialPortHandle port : open) {
      wanted.push_back("WriteFile " + std::to_string(port));
      wanted.push_back("ClearCommError " + std::to_string(port));
    }
    EXPECT_EQ(serialCalls, wanted);

    // The port takes the bytes again: the next write goes out, with no error state to clear.
    serialCalls.clear();
    portsTakeNothing = false;
    driver->Write(open[0], frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(serialCalls, std::vector<std::string>{"WriteFile " + std::to_string(open[0])});
    for (SerialPortHandle port : open) driver->Close(port);
  }
}

}  // namespace
}  // namespace tavrel
