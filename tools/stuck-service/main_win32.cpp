// A stand-in for the Windows hands-free service in a test prefix. By default it is "BthHFSrv",
// runs, and once asked to stop it stays in its stop-pending state for good, the way a hung
// service does, so that the host thread sits in its wait for the service when the window is
// closed. Given a name and "stops", it is a service that starts and stops as asked (as
// "BTAGService" stands in for the audio gateway of today's Windows) and appends each start and
// stop to an events file.
//
//   stuck-service install [NAME [stops EVENTS]]   registers this program as NAME and starts it
//   stuck-service serve NAME [stops EVENTS]        the service itself (run by the service manager)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring serviceName = L"BthHFSrv";
bool stops = false;
std::wstring eventsPath;
SERVICE_STATUS_HANDLE statusHandle;
SERVICE_STATUS status;
HANDLE stopped;

void Report(DWORD state) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status.dwWaitHint = 600000;
  ::SetServiceStatus(statusHandle, &status);
}

void Note(const char* event) {
  if (eventsPath.empty()) return;
  if (FILE* f = ::_wfopen(eventsPath.c_str(), L"ab")) {
    std::fprintf(f, "%s\n", event);
    std::fclose(f);
  }
}

DWORD WINAPI Handler(DWORD control, DWORD, LPVOID, LPVOID) {
  if (control == SERVICE_CONTROL_STOP) {
    ++status.dwCheckPoint;
    if (!stops) {
      Report(SERVICE_STOP_PENDING);  // and never stopped
      return NO_ERROR;
    }
    Note("stop");
    ::SetEvent(stopped);
  }
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  statusHandle = ::RegisterServiceCtrlHandlerExW(serviceName.c_str(), Handler, nullptr);
  Note("start");
  Report(SERVICE_RUNNING);
  ::WaitForSingleObject(stopped, INFINITE);
  Report(SERVICE_STOPPED);
}

int Install() {
  SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) {
    std::fprintf(stderr, "stuck-service: no service manager (%lu)\n", ::GetLastError());
    return 1;
  }
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(path) + L"\" serve " + serviceName;
  if (stops) command += L" stops \"" + eventsPath + L"\"";
  SC_HANDLE service = ::CreateServiceW(manager, serviceName.c_str(), L"Hands-free stand-in", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                       command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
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
  const bool install = argc >= 2 && std::wcscmp(argv[1], L"install") == 0;
  const bool serve = argc >= 3 && std::wcscmp(argv[1], L"serve") == 0;
  if ((install && argc >= 3) || serve) serviceName = argv[2];
  if (argc >= 5 && std::wcscmp(argv[3], L"stops") == 0) {
    stops = true;
    eventsPath = argv[4];
  }
  if (install) return Install();
  stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SERVICE_TABLE_ENTRYW table[] = {{serviceName.data(), ServiceMain}, {nullptr, nullptr}};
  return ::StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
