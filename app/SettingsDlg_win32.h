#pragma once
// The settings window "Tavrel の設定": every key of the settings file, saved line by line and
// atomically. Windows only.
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace tavrel {

struct SettingsWindowHooks {
  // After every save that changed the file: applies what can be applied at once and returns
  // the keys that need a restart (", "-separated; empty for none).
  std::function<std::string()> applied;
  // "今すぐ再起動": the window has closed; the program restarts.
  std::function<void()> restart;
};

// Runs the window modally over owner (nullptr for none) on the settings file iniPath (UTF-8).
void RunSettingsDialog(HWND owner, const std::string& iniPath, const SettingsWindowHooks& hooks);

// The serial ports present, for the port boxes: "COM3", "CNCA0"... each with its friendly name
// where Windows knows one. SetupAPI's ports class, and the serial devices the system maps.
struct SerialPortEntry {
  std::wstring name;
  std::wstring friendlyName;
};
std::vector<SerialPortEntry> ListSerialPorts();

}  // namespace tavrel
