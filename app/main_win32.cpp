#include <windows.h>

#include "app/TavrelApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  static tavrel::CTavrel_host_winApp theApp(instance, GetCommandLineW());
  theApp.InitInstance();
  return 0;
}
