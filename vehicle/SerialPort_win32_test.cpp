#include "vehicle/SerialPort_win32.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

namespace tavrel {
namespace {

TEST(NmeaPortSettingsWin32, TimeOutsReadAtOnceAndEndAWriteAfterASlice) {
  const COMMTIMEOUTS t = NmeaPortTimeouts();
  EXPECT_EQ(t.ReadIntervalTimeout, 0xFFFFFFFFu);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);  // not per byte
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 100u);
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
    EXPECT_EQ(dcb.fParity, 0u);
    EXPECT_EQ(dcb.Parity, NOPARITY);  // 8N1, whatever parity the port had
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
    EXPECT_EQ(dcb.XonChar, current.XonChar);
    EXPECT_EQ(dcb.XoffChar, current.XoffChar);
    EXPECT_EQ(dcb.ErrorChar, current.ErrorChar);
    EXPECT_EQ(dcb.EofChar, current.EofChar);
    EXPECT_EQ(dcb.EvtChar, current.EvtChar);
    EXPECT_EQ(dcb.wReserved1, current.wReserved1);
  }
}

// Ports through stand-ins for the serial functions: a write that times out (it succeeds
// with the bytes sent so far, as a real UART's does) reports that count, so that the writer
// goes on from there; a write that fails clears the port's error state and reports the
// failure, so that the writer closes the port and opens it again.
std::map<HANDLE, COMMTIMEOUTS> timeouts;
std::vector<std::string> serialCalls;
DWORD spentMs = 0;
int portTakes = 0;  // bytes a write takes before it times out; -1: the device has gone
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
  *written = 0;
  if (portTakes < 0) {
    SetLastError(ERROR_BAD_COMMAND);
    return FALSE;
  }
  *written = std::min<DWORD>(length, static_cast<DWORD>(portTakes));
  if (*written < length) spentMs += t.WriteTotalTimeoutConstant + t.WriteTotalTimeoutMultiplier * length;
  return TRUE;
}
WINBOOL WINAPI StandInClearError(HANDLE port, LPDWORD errors, LPCOMSTAT status) {
  serialCalls.push_back("ClearCommError " + std::to_string(reinterpret_cast<std::uintptr_t>(port)));
  if (errors) *errors = 0;
  if (status) *status = {};
  return TRUE;
}
WINBOOL WINAPI StandInCloseHandle(HANDLE) { return TRUE; }

TEST(NmeaPortSettingsWin32, WritesReportWhatThePortTookAndFailures) {
  const SerialCalls calls{StandInCreate,   StandInMask,  StandInSetup,      StandInTimeouts,   StandInGetState,
                          StandInSetState, StandInWrite, StandInClearError, StandInCloseHandle};
  const std::string pair(155, 'x');  // the worked example's pair of sentences
  auto driver = CreateSerialPortDriver(calls);
  const SerialPortHandle port = driver->Open("COM1");
  ASSERT_NE(port, NoPort);
  const std::string write = "WriteFile " + std::to_string(port);
  struct Case {
    int takes;
    int result;
    DWORD spentMs;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {155, 155, 0, {write}},                                          // all of it
      {60, 60, 100, {write}},                                          // one slice, then the rest later
      {0, 0, 100, {write}},                                            // nothing in one slice
      {-1, -1, 0, {write, "ClearCommError " + std::to_string(port)}},  // the device has gone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.takes);
    serialCalls.clear();
    spentMs = 0;
    portTakes = c.takes;
    EXPECT_EQ(driver->Write(port, pair.data(), static_cast<int>(pair.size())), c.result);
    EXPECT_EQ(spentMs, c.spentMs);
    EXPECT_EQ(serialCalls, c.calls);
  }
  driver->Close(port);
}

}  // namespace
}  // namespace tavrel
