#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

namespace tavrel {

// The Windows service control manager as the hands-free control needs it. A handle of 0 is
// no handle (the open failed).
class ServiceControl {
 public:
  using Handle = std::uintptr_t;
  enum class Access { StopAndQuery, StartAndQuery };
  enum class State : std::uint32_t { Stopped = 1, Running = 4 };

  virtual ~ServiceControl() = default;
  virtual Handle OpenManager() = 0;  // local machine, active database, GENERIC_EXECUTE
  virtual Handle OpenNamedService(Handle manager, std::string_view name, Access access) = 0;
  // QueryServiceStatus: false when the query fails, else dwCurrentState in `state`.
  virtual bool QueryState(Handle service, std::uint32_t& state) = 0;
  // False only when the manager says no service of that name exists (not when it is merely
  // closed to this program).
  virtual bool Exists(Handle manager, std::string_view name) = 0;
  virtual bool SendStop(Handle service) = 0;  // ControlService(SERVICE_CONTROL_STOP)
  virtual bool Start(Handle service) = 0;     // StartServiceW with no arguments
  virtual void Close(Handle handle) = 0;      // CloseServiceHandle
};

// The Windows service control manager; where there is none (the native build) every open fails.
std::unique_ptr<ServiceControl> CreateServiceControl();

}  // namespace tavrel
