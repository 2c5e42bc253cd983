#pragma once
#include <string_view>

#include "vehicle/NmeaWriter.h"

namespace tavrel {

// Windows build only. Opens "\\.\" + name for NMEA output: 9600 baud, 8 data bits, one stop
// bit, no flow control, 4096-byte queues, writes that give up after 200 ms. Any step
// that fails closes the handle again; the result is then NoPort, as it is for a name whose
// device path would be longer than 4095 characters.
SerialPortHandle OpenNmeaPort(std::string_view name);

}  // namespace tavrel
