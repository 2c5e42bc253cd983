#include "bluetooth/HeadsetService.h"

namespace tavrel {
namespace {

// No service control manager here: every open fails, as on a PC without the service.
class NoServiceControl final : public ServiceControl {
 public:
  Handle OpenManager() override { return 0; }
  Handle OpenNamedService(Handle, std::string_view, Access) override { return 0; }
  bool QueryState(Handle, std::uint32_t&) override { return false; }
  bool Exists(Handle, std::string_view) override { return false; }
  bool SendStop(Handle) override { return false; }
  bool Start(Handle) override { return false; }
  void Close(Handle) override {}
};

}  // namespace

std::unique_ptr<ServiceControl> CreateServiceControl() { return std::make_unique<NoServiceControl>(); }

}  // namespace tavrel
