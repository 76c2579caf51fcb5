// The endpoint router: handles, and the building of route 0 with the kernel's own endpoints.
#include "kernel/endpoints/mbi.h"

#include <algorithm>

#include "kernel/core/heap.h"
#include "kernel/core/workloop.h"
#include "kernel/endpoints/crashlog.h"
#include "kernel/endpoints/route.h"
#include "kernel/endpoints/system_endpoints.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"

constinit std::array<kernel::Route*, 8> mbi_routes{};

namespace {

using kernel::Endpoint;
using kernel::Route;
namespace wire = kernel::wire;

constexpr unsigned kWorkLoopPriority = 57;

constinit mrl_workloop mrl_ep_work;

std::span<const mrl_mbi_endpoint_config> MRL_platform_mbi_config() {
  return kernel::kImageConfig.endpoints.table;
}

MRL_status FindRoute(uint32_t number, Route** route) {
  if (number >= mbi_routes.size()) return MRL_ST_NOT_FOUND;
  *route = mbi_routes[number];
  return *route != nullptr ? MRL_ST_OK : MRL_ST_NOT_INITIALIZED;
}

enum class Needs { kBuiltRoute, kStartedRoute };

MRL_status FindEndpoint(mrl_endpoint_handle handle, Needs needs, Endpoint** endpoint) {
  Route* route;
  MRL_TRY(FindRoute(handle.route(), &route));
  if (needs == Needs::kStartedRoute && !route->is_started()) return MRL_ST_NOT_READY;
  *endpoint = route->endpoint(handle.number());
  return *endpoint != nullptr ? MRL_ST_OK : MRL_ST_NOT_FOUND;
}

template <typename Action>
MRL_status WithEndpoint(mrl_endpoint_handle handle, Action action) {
  Endpoint* endpoint;
  MRL_TRY(FindEndpoint(handle, Needs::kBuiltRoute, &endpoint));
  action(*endpoint);
  return MRL_ST_OK;
}

/// For a route that could not be built: nothing refers to it yet.
void _mrl_mbi_route_destroy(Route* route) { delete route; }

size_t WriteMailboxSection(void*, std::span<std::byte> space) {
  return mbi_routes[0]->_mrl_mbi_crashlog_section(space);
}

MRL_status BuildFirstRoute() {
  if (mbi_routes[0] != nullptr) return MRL_ST_ALREADY_SET;
  auto* route = new (std::nothrow) Route(0, MRL_dev_obk_inbox, MRL_dev_obk_outbox);
  if (route == nullptr) return MRL_ST_NO_MEMORY;
  if (const MRL_status status = route->Build(MRL_platform_mbi_config()); status != MRL_ST_OK) {
    _mrl_mbi_route_destroy(route);
    return status;
  }
  mbi_routes[0] = route;
  constexpr auto kSection = wire::crashlog::kMailboxSection;
  return MRL_crashlog_register_handler(kSection.tag, kSection.version, WriteMailboxSection,
                                       nullptr);
}

MRL_status SetUpEndpoint(uint8_t number) {
  switch (number) {
    case wire::kManagementEndpoint:
      return kernel::SetUpManagementEndpoint();
    case wire::kCrashLogEndpoint:
      return kernel::SetUpCrashLogEndpoint();
    case wire::kSyslogEndpoint:
      return kernel::SetUpSyslogEndpoint();
    case wire::kIoReportEndpoint:
      return kernel::SetUpIoReportEndpoint();
    default:
      return MRL_ST_OK;
  }
}

MRL_status SetUpSystemEndpoints() {
  const auto is_system = [](const auto& row) { return row.endpoint < wire::kFirstImageEndpoint; };
  if (std::ranges::none_of(MRL_platform_mbi_config(), is_system)) return MRL_ST_OK;
  MRL_TRY(MRL_workloop_create(&mrl_ep_work, "mrl_ep_work", nullptr,
                              kernel::kImageConfig.endpoints.work_loop_stack_size,
                              kWorkLoopPriority));
  for (const mrl_mbi_endpoint_config& row : MRL_platform_mbi_config()) {
    const MRL_status status = SetUpEndpoint(row.endpoint);
    if (MRL_ST_IS_ERROR(status) && status != MRL_ST_NOT_SUPPORTED) return status;
  }
  return MRL_ST_OK;
}

}  // namespace

MRL_status _mrl_mbi_init() {
  if (MRL_platform_mbi_config().empty()) return MRL_ST_OK;
  MRL_TRY(BuildFirstRoute());
  return SetUpSystemEndpoints();
}

MRL_status _mrl_mbi_log_create() {
  Route* route;
  MRL_TRY(FindRoute(0, &route));
  return route->log().Create(kernel::kImageConfig.endpoints.message_log_entries);
}

mrl_workloop* _mrl_mbi_workloop() { return &mrl_ep_work; }

std::optional<mrl_endpoint_handle> MRL_mbi_endpoint_find(std::string_view name) {
  for (const mrl_mbi_endpoint_config& row : MRL_platform_mbi_config()) {
    if (name == row.name) return mrl_endpoint_handle(0, row.endpoint);
  }
  return std::nullopt;
}

MRL_status MRL_mbi_endpoint_attach(mrl_endpoint_handle handle, mrl_endpoint_handler handler,
                                   void* argument) {
  return WithEndpoint(handle, [&](Endpoint& endpoint) { endpoint.Attach(handler, argument); });
}

MRL_status MRL_mbi_endpoint_detach(mrl_endpoint_handle handle) {
  return WithEndpoint(handle, [](Endpoint& endpoint) { endpoint.Detach(); });
}

MRL_status MRL_mbi_endpoint_replay(mrl_endpoint_handle handle) {
  return WithEndpoint(handle, [](Endpoint& endpoint) { endpoint.Replay(); });
}

MRL_status _mrl_mbi_endpoint_notify(mrl_endpoint_handle handle) {
  return WithEndpoint(handle, [](Endpoint& endpoint) { endpoint.SetStarted(true); });
}

MRL_status _mrl_mbi_endpoint_close(mrl_endpoint_handle handle) {
  return WithEndpoint(handle, [](Endpoint& endpoint) { endpoint.SetStarted(false); });
}

MRL_status MRL_mbi_endpoint_send_msg(mrl_endpoint_handle handle, uint64_t message,
                                     base::Micros timeout) {
  Endpoint* endpoint;
  MRL_TRY(FindEndpoint(handle, Needs::kStartedRoute, &endpoint));
  if (timeout != MRL_NO_WAIT && !MRL_arch_in_thread_context()) return MRL_ST_BAD_ARGUMENT;
  if (!endpoint->is_started()) {
    const kernel::Timeout waiting(timeout);
    if (timeout == MRL_NO_WAIT || !endpoint->WaitUntilStarted(waiting)) return MRL_ST_NOT_READY;
    timeout = waiting.remaining();
  }
  return mbi_routes[handle.route()]->Send(handle.number(), message, timeout);
}

MRL_status MRL_mbi_endpoint_receive_msg(mrl_endpoint_handle handle, uint64_t* message,
                                        base::Micros timeout) {
  Endpoint* endpoint;
  MRL_TRY(FindEndpoint(handle, Needs::kStartedRoute, &endpoint));
  return endpoint->Receive(message, timeout);
}

MRL_status MRL_mbi_endpoint_try_receive_msg(mrl_endpoint_handle handle, uint64_t* message) {
  return MRL_mbi_endpoint_receive_msg(handle, message, MRL_NO_WAIT);
}

MRL_status _mrl_mbi_route_set_enabled(uint32_t number, bool on) {
  Route* route;
  MRL_TRY(FindRoute(number, &route));
  if (on) return route->Start();
  route->Stop();
  return MRL_ST_OK;
}
