#pragma once
// The application object. Windows only.
#include <windows.h>

#include <string>

namespace tavrel {

class CTavrel_host_winApp {
 public:
  // instance: the program's module; commandLine: GetCommandLineW() as the program got it
  // (the main window looks for its options there, such as --link-tcp PORT).
  CTavrel_host_winApp(HINSTANCE instance, std::wstring commandLine);

  // Start-up, once, on the user-interface thread: common controls, the settings file's path,
  // the default settings file, then the main dialog run modally. Returns FALSE: the program
  // ends when the dialog has ended.
  BOOL InitInstance();

  HINSTANCE Instance() const { return instance_; }
  const std::wstring& CommandLine() const { return commandLine_; }
  // The settings file (UTF-8), fixed by InitInstance before the main dialog exists; empty when
  // no place for it could be found.
  const std::string& IniPath() const { return iniPath_; }

 private:
  HINSTANCE instance_;
  std::wstring commandLine_;
  std::string iniPath_;
};

}  // namespace tavrel
