#include <windows.h>

#include "bluetooth/HeadsetService.h"
#include "base/WideText.h"

namespace tavrel {
namespace {

SC_HANDLE AsHandle(ServiceControl::Handle h) { return reinterpret_cast<SC_HANDLE>(h); }
ServiceControl::Handle FromHandle(SC_HANDLE h) { return reinterpret_cast<ServiceControl::Handle>(h); }

class Win32ServiceControl final : public ServiceControl {
 public:
  Handle OpenManager() override { return FromHandle(OpenSCManagerW(nullptr, nullptr, GENERIC_EXECUTE)); }
  Handle OpenNamedService(Handle manager, std::string_view name, Access access) override {
    DWORD rights =
        access == Access::StopAndQuery ? SERVICE_STOP | SERVICE_QUERY_STATUS : SERVICE_START | SERVICE_QUERY_STATUS;
    return FromHandle(OpenServiceW(AsHandle(manager), Widen(name).c_str(), rights));
  }
  bool QueryState(Handle service, std::uint32_t& state) override {
    SERVICE_STATUS status;
    ZeroMemory(&status, sizeof status);
    if (!QueryServiceStatus(AsHandle(service), &status)) return false;
    state = status.dwCurrentState;
    return true;
  }
  bool Exists(Handle manager, std::string_view name) override {
    SC_HANDLE service = OpenServiceW(AsHandle(manager), Widen(name).c_str(), SERVICE_QUERY_STATUS);
    if (service) {
      CloseServiceHandle(service);
      return true;
    }
    return GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
  }
  bool SendStop(Handle service) override {
    SERVICE_STATUS status;
    ZeroMemory(&status, sizeof status);
    return ControlService(AsHandle(service), SERVICE_CONTROL_STOP, &status) != 0;
  }
  bool Start(Handle service) override { return StartServiceW(AsHandle(service), 0, nullptr) != 0; }
  void Close(Handle handle) override { CloseServiceHandle(AsHandle(handle)); }
};

}  // namespace

std::unique_ptr<ServiceControl> CreateServiceControl() { return std::make_unique<Win32ServiceControl>(); }

}  // namespace tavrel
