#pragma once
#include <ostream>

#include "settings/AppConfig.h"

namespace tavrel {

// Every setting at its code default: no file, an empty file, or missing keys.
inline AppConfig CodeDefaults() {
  AppConfig c;
  c.window = {.left = 32, .top = 32};
  c.keys = {.menuBtn = "0111007A", .backBtn = "0111007B"};
  c.nmea = {.nmeaSendComm1 = "",
            .nmeaSendComm2 = "",
            .positionRenewInterval = 1,
            .degreeRenewInterval = 1,
            .nsVectorAdjust = 1.025,
            .ewVectorAdjust = 1.025};
  c.power = {.autoPowerOff = 0, .autoPowerOffWait = 30};
  c.diagLog = 0;
  c.btAuthenticate = 1;
  return c;
}

// The settings the default file sets. "menu_btn= 0111007A": the blank after '=' is not part
// of the value; the second serial port is commented out.
inline AppConfig DefaultFileSettings() {
  AppConfig c;
  c.window = {.left = 32, .top = 32};
  c.keys = {.menuBtn = "0111007A", .backBtn = "0111007B"};
  c.nmea = {.nmeaSendComm1 = "CNCA0",
            .nmeaSendComm2 = "",
            .positionRenewInterval = 5,
            .degreeRenewInterval = 5,
            .nsVectorAdjust = 1.025,
            .ewVectorAdjust = 1.025};
  c.power = {.autoPowerOff = 0, .autoPowerOffWait = 30};
  c.diagLog = 0;
  c.btAuthenticate = 1;
  return c;
}

// How a test failure shows the settings: every key with its value.
inline void PrintTo(const AppConfig& c, std::ostream* out) {
  *out << "{left=" << c.window.left << " top=" << c.window.top << " menu_btn=" << c.keys.menuBtn
       << " back_btn=" << c.keys.backBtn << " nmea_send_comm1=" << c.nmea.nmeaSendComm1
       << " nmea_send_comm2=" << c.nmea.nmeaSendComm2 << " position_renew_interval=" << c.nmea.positionRenewInterval
       << " degree_renew_interval=" << c.nmea.degreeRenewInterval << " ns_vector_adjust=" << c.nmea.nsVectorAdjust
       << " ew_vector_adjust=" << c.nmea.ewVectorAdjust << " nmea_tcp_port=" << c.nmea.nmeaTcpPort
       << " nmea_udp_port=" << c.nmea.nmeaUdpPort << " auto_power_off=" << c.power.autoPowerOff
       << " auto_power_off_wait=" << c.power.autoPowerOffWait << " diag_log=" << c.diagLog
       << " bt_authenticate=" << c.btAuthenticate << "}";
}

}  // namespace tavrel
