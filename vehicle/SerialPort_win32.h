#pragma once
// The settings an NMEA port is opened with, built by small functions that the product calls
// and that tests check member by member (a pty under Wine cannot show parity or RTS).
#include <memory>
#include <string_view>

#include <windows.h>

#include "vehicle/NmeaWriter.h"

namespace tavrel {

// Queue sizes handed to SetupComm, input and output.
inline constexpr DWORD NmeaPortQueueBytes = 4096;

// Reads return at once with what is there (the port is never read); a write returns after
// at most one slice (WriteSliceMs) with the bytes it sent, which its writer then goes on
// from. A time-out that ends a write sends nothing twice and cuts nothing: on a real UART the
// bytes not yet sent are simply not sent by that write.
COMMTIMEOUTS NmeaPortTimeouts();

// The port's current state with the NMEA settings: 9600 baud, 8 data bits, one stop bit,
// binary, parity checking on, RTS off, and nothing that can hold or refuse a write: no CTS,
// DSR or XON/XOFF flow control, no DSR sensitivity, no abort on an error. Every other member,
// the parity mode among them, keeps what the port had.
DCB NmeaPortState(const DCB& current);

// The functions the serial ports go through; the real ones unless a test puts others in.
struct SerialCalls {
  decltype(&::CreateFileW) createFile = ::CreateFileW;
  decltype(&::SetCommMask) setCommMask = ::SetCommMask;
  decltype(&::SetupComm) setupComm = ::SetupComm;
  decltype(&::SetCommTimeouts) setCommTimeouts = ::SetCommTimeouts;
  decltype(&::GetCommState) getCommState = ::GetCommState;
  decltype(&::SetCommState) setCommState = ::SetCommState;
  decltype(&::WriteFile) writeFile = ::WriteFile;
  decltype(&::ClearCommError) clearCommError = ::ClearCommError;
  decltype(&::CloseHandle) closeHandle = ::CloseHandle;
};

SerialPortHandle OpenNmeaPort(std::string_view name, const SerialCalls& calls);

// The driver over the given functions. A write that fails (a pulled USB adapter, a line
// error) clears the port's error state and reports the failure, so that the writer closes the
// port and opens it again later.
std::unique_ptr<SerialPortDriver> CreateSerialPortDriver(const SerialCalls& calls);

}  // namespace tavrel
