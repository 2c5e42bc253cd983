// A stand-in for the Windows hands-free service "BthHFSrv" in a test prefix. It runs, and once
// asked to stop it stays in its stop-pending state for good, the way a hung service does, so
// that the host thread sits in its wait for the service when the window is closed.
//
//   stuck-service install   registers this program as "BthHFSrv" and starts it
//   stuck-service           the service itself (run by the service control manager)
#include <cstdio>
#include <cwchar>

#include <windows.h>

namespace {

constexpr wchar_t ServiceName[] = L"BthHFSrv";
SERVICE_STATUS_HANDLE statusHandle;
SERVICE_STATUS status;
HANDLE never;

void Report(DWORD state) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
  status.dwWaitHint = 600000;
  ::SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI Handler(DWORD control, DWORD, LPVOID, LPVOID) {
  if (control == SERVICE_CONTROL_STOP) {
    ++status.dwCheckPoint;
    Report(SERVICE_STOP_PENDING);  // and never stopped
  }
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  statusHandle = ::RegisterServiceCtrlHandlerExW(ServiceName, Handler, nullptr);
  Report(SERVICE_RUNNING);
  ::WaitForSingleObject(never, INFINITE);
}

int Install() {
  SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) {
    std::fprintf(stderr, "stuck-service: no service manager (%lu)\n", ::GetLastError());
    return 1;
  }
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  SC_HANDLE service =
      ::CreateServiceW(manager, ServiceName, L"Hands-free stand-in", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                       SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, path, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!service || !::StartServiceW(service, 0, nullptr)) {
    std::fprintf(stderr, "stuck-service: cannot create or start the service (%lu)\n", ::GetLastError());
    return 1;
  }
  SERVICE_STATUS now{};
  for (int i = 0; i < 300; ++i) {  // at most 30 s
    if (::QueryServiceStatus(service, &now) && now.dwCurrentState == SERVICE_RUNNING) {
      std::printf("running\n");
      std::fflush(stdout);
      return 0;
    }
    ::Sleep(100);
  }
  std::fprintf(stderr, "stuck-service: the service did not report running\n");
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wcscmp(argv[1], L"install") == 0) return Install();
  never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(ServiceName), ServiceMain}, {nullptr, nullptr}};
  return ::StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
