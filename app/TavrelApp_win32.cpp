#include "app/TavrelApp.h"

#include <commctrl.h>

#include <utility>

#include "app/DefaultIni.h"
#include "app/IniPath.h"
#include "app/MainDialogRun.h"

namespace tavrel {

CTavrel_host_winApp::CTavrel_host_winApp(HINSTANCE instance, std::wstring commandLine)
    : instance_(instance), commandLine_(std::move(commandLine)) {}

BOOL CTavrel_host_winApp::InitInstance() {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // Restart only: after an update or a hang Windows may start the program again.
  RegisterApplicationRestart(L"", 0);

  iniPath_ = ChooseIniPath(*MakeSystemIniFolders());
  EnsureDefaultIniFile(*MakeSystemIniFileAccess(), iniPath_, LoadDefaultIniText());

  RunMainDialog(*this);
  return FALSE;
}

}  // namespace tavrel
