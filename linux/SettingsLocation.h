#pragma once
#include <string>

namespace tavrel {

// tavreld's settings file: $XDG_CONFIG_HOME/tavrel/tavrel_config.ini, or
// $HOME/.config/tavrel/tavrel_config.ini when XDG_CONFIG_HOME is unset, empty or not an
// absolute path (the XDG rule). Empty when neither gives an absolute folder: the service then
// runs on its code defaults. Either argument may be null.
std::string LinuxSettingsPath(const char* xdgConfigHome, const char* home);

// Creates the settings file's folder and any missing parent (mode 0700). True when it exists.
bool CreateSettingsFolder(const std::string& iniPath);

}  // namespace tavrel

#include "settings/SettingsStore.h"

namespace tavrel {

// [config] rfcomm_channel, tavreld's own setting: the RFCOMM channel its profile asks
// bluetoothd for (a vendor UUID has no default channel). 1 to 30; anything else gives 22.
inline constexpr int DefaultRfcommChannel = 22;
int ReadRfcommChannel(SettingsStore& settings);

}  // namespace tavrel
