#include "vehicle/SerialPort_win32.h"

#include <cstring>

#include <gtest/gtest.h>

#include <windows.h>

namespace tavrel {
namespace {

TEST(NmeaPortSettingsWin32, TimeOutsReadAtOnceAndGiveUpAWriteAfter20MsAByte) {
  const COMMTIMEOUTS t = NmeaPortTimeouts();
  EXPECT_EQ(t.ReadIntervalTimeout, 0xFFFFFFFFu);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 20u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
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
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fRtsControl, 0u);  // RTS_CONTROL_DISABLE
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.StopBits, 0);  // ONESTOPBIT

    EXPECT_EQ(dcb.fOutxDsrFlow, current.fOutxDsrFlow);
    EXPECT_EQ(dcb.fDtrControl, current.fDtrControl);
    EXPECT_EQ(dcb.fDsrSensitivity, current.fDsrSensitivity);
    EXPECT_EQ(dcb.fTXContinueOnXoff, current.fTXContinueOnXoff);
    EXPECT_EQ(dcb.fErrorChar, current.fErrorChar);
    EXPECT_EQ(dcb.fNull, current.fNull);
    EXPECT_EQ(dcb.fAbortOnError, current.fAbortOnError);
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

}  // namespace
}  // namespace tavrel
