#pragma once
#include <string>
#include <string_view>

#include "settings/SettingsStore.h"

namespace tavrel {

// The fourteen settings of tavrel_config.ini, each with the value the code uses when the key is
// missing. The main dialog reads them in four groups, each just before handing it on.

// [window] left, top: the main window's top-left corner in screen pixels.
struct WindowPosition {
  int left = 32;
  int top = 32;
  bool operator==(const WindowPosition&) const = default;
};

// [config] menu_btn, back_btn: the key chords as written in the file (eight hexadecimal
// digits); the caller turns them into codes with ParseKeyChordCode.
struct KeyChordTexts {
  std::string menuBtn = "0111007A";
  std::string backBtn = "0111007B";
  bool operator==(const KeyChordTexts&) const = default;
};

// [config] NMEA output and dead reckoning. An empty port name means no port. nmea_tcp_port:
// the loopback TCP port that serves the sentences to gpsd and navigation software, 0 (the
// default, and any value that is not a port number) for none. nmea_udp_port: each pair as one
// datagram to 127.0.0.1 on that port, where gpsd listens (udp://127.0.0.1:10110); 0 for none.
struct NmeaSettings {
  std::string nmeaSendComm1;
  std::string nmeaSendComm2;
  int positionRenewInterval = 1;
  int degreeRenewInterval = 1;
  double nsVectorAdjust = 1.025;
  double ewVectorAdjust = 1.025;
  int nmeaTcpPort = 0;
  int nmeaUdpPort = 0;
  bool operator==(const NmeaSettings&) const = default;
};

// [config] auto_power_off (0: no power watch; 1 shut down, 2 hibernate, 3 suspend) and
// auto_power_off_wait (polls without the car unit's monitor before acting).
struct PowerSettings {
  int autoPowerOff = 0;
  int autoPowerOffWait = 30;
  bool operator==(const PowerSettings&) const = default;
};

struct AppConfig {
  WindowPosition window;
  KeyChordTexts keys;
  NmeaSettings nmea;
  PowerSettings power;
  // [config] diag_log: 1 writes the support log beside the settings file. Not in the default
  // text: the log is for the times someone asks for it.
  int diagLog = 0;
  // [config] bt_authenticate: 1 (the default) lets only a car unit that authenticates with its
  // pairing key connect; 0 for a car unit that cannot. Not in the default text either.
  int btAuthenticate = 1;
  // [config] language: auto (the default: Japanese where the display language is), ja or en.
  // Not in the Windows default text either.
  std::string language = "auto";
  bool operator==(const AppConfig&) const = default;
};

WindowPosition ReadWindowPosition(SettingsStore& settings);
KeyChordTexts ReadKeyChordTexts(SettingsStore& settings);
NmeaSettings ReadNmeaSettings(SettingsStore& settings);
PowerSettings ReadPowerSettings(SettingsStore& settings);
int ReadDiagLog(SettingsStore& settings);
int ReadBtAuthenticate(SettingsStore& settings);
std::string ReadLanguage(SettingsStore& settings);
// All four groups, in the order the main dialog reads them, diag_log, bt_authenticate and language.
AppConfig ReadAppConfig(SettingsStore& settings);

// The only write: [window] top, then left. False when either could not be written.
bool WriteWindowPosition(SettingsStore& settings, const WindowPosition& position);

// The decimal number at the start of text ("1.025" gives 1.025, "1.5x" 1.5), 0.0 when the text
// does not start with one ("abc"). Leading blanks and a sign are allowed; the decimal point is
// always '.', whatever the C locale says.
double TextToDouble(std::string_view text);

}  // namespace tavrel
