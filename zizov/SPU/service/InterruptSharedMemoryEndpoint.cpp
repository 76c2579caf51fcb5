#include "zizov/SPU/service/InterruptSharedMemoryEndpoint.h"

#include "kernel/dev/interrupt.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "kernel/dev/wrapper_icu.h"
#include "zizov/SPU/service/spu.h"

namespace {

constexpr uint32_t kLineMask = 0x3FF;

}  // namespace

InterruptSharedMemoryEndpoint* InterruptSharedMemoryEndpoint::find(uint8_t key,
                                                                   std::string_view name) {
  // Endpoints of these keys are all of this class.
  if (key != spu::endpoint_key::kCamera && key != spu::endpoint_key::kSmc) return nullptr;
  return static_cast<InterruptSharedMemoryEndpoint*>(SPU_endpoint_find(key, name));
}

spu::Status InterruptSharedMemoryEndpoint::attachInterrupt(uint32_t number) {
  const uint32_t line = number & kLineMask;
  if (line >= kernel::wire::kExternalLineCount) return spu::kBadArgument;
  const mrl_interrupt_id id = kernel::wire::ExternalInterrupt(line);
  if (MRL_ST_IS_ERROR(MRL_interrupt_attach(
          id, [](void* self) { static_cast<InterruptSharedMemoryEndpoint*>(self)->OnInterrupt(); },
          this)))
    return spu::kBadArgument;
  // The peer's doorbell stays raised until it is acknowledged, as the line is taken.
  if (MRL_ST_IS_ERROR(MRL_dev_wrapper_icu.Configure(id, MRL_INTERRUPT_AUTO_ACKNOWLEDGE)))
    return spu::kBadArgument;
  interrupt_ = id;
  return spu::kOk;
}

void InterruptSharedMemoryEndpoint::OnInterrupt() {
  last_interrupt_ = SPU_get_current_timestamp();
  source_.signal();
}

spu::Status InterruptSharedMemoryEndpoint::mapRings(Placement outbound, Placement inbound) {
  const uint32_t kind = has(kTransientMemory) ? kernel::mc::kTransient : kernel::mc::kDefault;
  spu::Status status = spu::kOk;
  if (outbound.size != 0) status = outbound_region_.Map(outbound.address, outbound.size, kind);
  if (status == spu::kOk && inbound.size != 0)
    status = inbound_region_.Map(inbound.address, inbound.size, kind);
  return CreateRings(status);
}

spu::Status InterruptSharedMemoryEndpoint::useLocalRings(spu::MutableBytes outbound,
                                                         spu::MutableBytes inbound) {
  spu::Status status = outbound.empty() ? spu::kOk : outbound_region_.MapLocal(outbound);
  if (status == spu::kOk && !inbound.empty()) status = inbound_region_.MapLocal(inbound);
  return CreateRings(status);
}

spu::Status InterruptSharedMemoryEndpoint::CreateRings(spu::Status mapping) {
  const auto valid = [](const spu::HostRegion& region) {
    return !region || iop_ringbuffer_size_is_valid(region.bytes().size());
  };
  if (mapping == spu::kOk && !(valid(outbound_region_) && valid(inbound_region_)))
    mapping = spu::kBadArgument;
  if (mapping != spu::kOk) {
    outbound_region_.Unmap(false);
    inbound_region_.Unmap(false);
    return mapping;
  }
  if (outbound_region_) CreateOutbound(outbound_region_, 0, outbound_region_.bytes().size());
  if (inbound_region_) CreateInbound(inbound_region_, 0, inbound_region_.bytes().size());
  return spu::kOk;
}

void InterruptSharedMemoryEndpoint::start(RunLoop& loop) {
  if (!mapped() || !hasInterrupt()) MRL_abort("interrupt endpoint failed");
  source_.init(
      [](void* self) {
        static_cast<InterruptSharedMemoryEndpoint*>(self)->drainInbound();
        return false;
      },
      this);
  loop.addEventSource(source_);
  started_ = true;
  setConnected();
}

void InterruptSharedMemoryEndpoint::power(bool on) {
  kernel::LockGuard guard(power_lock_);
  if (on) {
    setState(State::kWaking);
    MRL_interrupt_enable(interrupt_);
    source_.enable();
    setState(State::kOn);
  } else {
    setState(State::kTurningOff);
    MRL_interrupt_disable(interrupt_);
    source_.disable();
    setState(State::kOff);
  }
}

bool InterruptSharedMemoryEndpoint::enqueueReport(spu::Pieces pieces, spu::Routing routing) {
  if (state() != State::kOn || !has_outbound()) return false;
  return SharedMemoryEndpoint::enqueueReport(pieces, routing);
}
