#pragma once
// The settings an NMEA port is opened with, built by small functions that the product calls
// and that tests check member by member (a pty under Wine cannot show parity or RTS).
#include <windows.h>

namespace tavrel {

// Queue sizes handed to SetupComm, input and output.
inline constexpr DWORD NmeaPortQueueBytes = 4096;

// Reads return at once with what is there (the port is never read); a write gives up after
// 20 ms a byte.
COMMTIMEOUTS NmeaPortTimeouts();

// The port's current state with the NMEA settings: 9600 baud, 8 data bits, one stop bit,
// binary, parity checking on, no CTS or XON/XOFF flow control, RTS off. Every other member,
// the parity mode among them, keeps what the port had.
DCB NmeaPortState(const DCB& current);

}  // namespace tavrel
