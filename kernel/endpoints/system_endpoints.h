// What the kernel's own endpoints need of the router and of each other. Not for images.
#pragma once

#include <cstdint>

#include "kernel/core/workloop.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/wire/endpoints.h"

namespace kernel {

// Each is called once by the route builder, if the image's table has the endpoint.
MRL_status SetUpManagementEndpoint();
MRL_status SetUpCrashLogEndpoint();
MRL_status SetUpSyslogEndpoint();
MRL_status SetUpIoReportEndpoint();

/// Whether the handshake is complete, and so the endpoints are as the host wants them.
bool IsConnectedToHost();

template <typename Type>
constexpr uint64_t MakeMessage(Type type, uint64_t payload = 0) {
  return wire::message::kType.of(type) | wire::message::kPayload.of(payload);
}

/// Serves one endpoint for `Owner`. Its `Intercept(message)` runs in the receive interrupt; each
/// message that this does not consume is given to its `Handle(message)` on the endpoint work loop.
template <typename Owner>
class EndpointServer {
 public:
  constexpr EndpointServer(Owner* owner, mrl_endpoint_handle handle)
      : owner_(owner), handle_(handle), source_{.action = &Drain, .argument = this} {}

  MRL_status Start() {
    MRL_TRY(MRL_workloop_add_event_source(_mrl_mbi_workloop(), &source_));
    return MRL_mbi_endpoint_attach(handle_, &OnMessage, this);
  }

  MRL_status Send(uint64_t message, base::Micros timeout = MRL_WAIT_FOREVER) const {
    return MRL_mbi_endpoint_send_msg(handle_, message, timeout);
  }

 private:
  static bool OnMessage(void* argument, uint64_t message) {
    auto& self = *static_cast<EndpointServer*>(argument);
    if (self.owner_->Intercept(message)) return true;
    _mrl_event_source_signal(&self.source_);
    return false;
  }

  static bool Drain(void* argument) {
    auto& self = *static_cast<EndpointServer*>(argument);
    uint64_t message;
    while (MRL_mbi_endpoint_try_receive_msg(self.handle_, &message) == MRL_ST_OK) {
      self.owner_->Handle(message);
    }
    return false;
  }

  Owner* const owner_;
  const mrl_endpoint_handle handle_;
  mrl_event_source source_;
};

}  // namespace kernel
