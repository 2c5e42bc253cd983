#pragma once
// The settings an NMEA port is opened with, built by small functions that the product calls
// and that tests check member by member (a pty under Wine cannot show parity or RTS).
#include <windows.h>

#include <memory>
#include <string_view>

#include "vehicle/NmeaWriter.h"

namespace tavrel {

// Queue sizes handed to SetupComm, input and output.
inline constexpr DWORD NmeaPortQueueBytes = 4096;

// What the writes of one vehicle-data frame may cost the connection worker in all, whatever
// the ports do: the car unit sends a frame every 200 ms, and 155 bytes take 161 ms at 9600 baud.
inline constexpr DWORD NmeaWriteBudgetMs = 200;

// Reads return at once with what is there (the port is never read); a write gives up after a
// fixed time, the budget shared by the ports open (one port: all of it, two: half each),
// however many bytes it holds.
COMMTIMEOUTS NmeaPortTimeouts(int openPorts = 1);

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

// The driver over the given functions. It keeps the write time-outs of its open ports at their
// share of the budget, and clears a port's error state after a write that failed or gave up,
// so that the next write can succeed.
std::unique_ptr<SerialPortDriver> CreateSerialPortDriver(const SerialCalls& calls);

}  // namespace tavrel
