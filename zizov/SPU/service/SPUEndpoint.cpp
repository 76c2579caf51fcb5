#include "zizov/SPU/service/SPUEndpoint.h"

#include "zizov/SPU/service/spu.h"

namespace {

constinit SPUEndpoint* first_endpoint = nullptr;
constinit SPUEndpoint* last_endpoint = nullptr;

/// What the services are told of each state.
spu::EndpointPower PowerOf(SPUEndpoint::State state) {
  switch (state) {
    case SPUEndpoint::State::kOn:
      return spu::kEndpointOn;
    case SPUEndpoint::State::kWaking:
      return spu::kEndpointWaking;
    case SPUEndpoint::State::kTurningOff:
      return spu::kEndpointTurningOff;
    default:
      return spu::kEndpointOff;
  }
}

}  // namespace

SPUEndpoint::SPUEndpoint(const char* name, uint8_t key, uint32_t flags, SPUEndpointAdapter& adapter,
                         EndpointStore* store)
    : name_(name), key_(key), flags_(flags), adapter_(adapter), store_(store) {
  adapter_.endpoint_ = this;
  if (last_endpoint == nullptr) {
    first_endpoint = this;
  } else {
    last_endpoint->next_ = this;
  }
  last_endpoint = this;
}

SPUEndpoint* SPUEndpoint::first() { return first_endpoint; }

void SPUEndpoint::startAndWait(RunLoop& loop) {
  start(loop);
  loop.runUntil(ready_);
}

void SPUEndpoint::setState(State state) {
  if (state == state_) return;
  state_ = state;
  adapter_.state(PowerOf(state));
}

void SPUEndpoint::setConnected() {
  ready_ = true;
  adapter_.connected();
}

// The adapter of a link that carries one service.

void SingleServiceAdapter::connected() {
  spu::RunCommand(service_, spu::opcode::kEndpointConnected,
                  spu::operand::Endpoint{.endpoint = &endpoint()});
}

void SingleServiceAdapter::receive(uint32_t, spu::Bytes message, uint32_t) {
  if (service_ == nullptr) return;
  SPUCommand command{.opcode = spu::opcode::kLinkMessage,
                     .in = message,
                     .context = spu::Context::Peer(&endpoint())};
  service_->object->dispatchCommand(command);
}

bool SingleServiceAdapter::send(SPUServiceDescriptor*, uint32_t index, uint32_t flags,
                                spu::Pieces pieces) {
  const uint32_t key = service_ != nullptr ? service_->index : 0;
  return endpoint().enqueueReport(pieces, {.key = key, .flags = flags, .index = index});
}

void SingleServiceAdapter::state(spu::EndpointPower value) {
  spu::RunCommand(service_, spu::opcode::kEndpointState,
                  spu::operand::Endpoint{.endpoint = &endpoint(), .value = value});
}
