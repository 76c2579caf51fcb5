#include "zizov/SPU/service/MailboxSharedMemoryEndpoint.h"

#include <cstring>

#include "kernel/core/thread.h"
#include "zizov/SPU/board/ap_force_wake.h"
#include "zizov/SPU/service/EndpointStore.h"
#include "zizov/SPU/service/spu.h"

namespace {

using spu::wire::MailboxType;
namespace mailbox = spu::wire::mailbox;

constexpr base::Micros kEnablePoll = base::Seconds(1);

}  // namespace

namespace spu {

void SetEndpointBatchSize(const char* name, uint32_t size) {
  for (SPUEndpointConfig& row : EndpointTable()) {
    if (std::strcmp(row.name, name) != 0) continue;
    row.batch = size;
    row.depth = 0;
    row.outbound = 0;
    row.inbound = 0;
    return;
  }
}

}  // namespace spu

MailboxSharedMemoryEndpoint::Sizes MailboxSharedMemoryEndpoint::ReadSizes() const {
  for (const SPUEndpointConfig& row : spu::EndpointTable()) {
    if (row.key != key() || std::strcmp(row.name, name()) != 0) continue;
    const auto or_default = [](uint32_t size) {
      return size != 0 ? size : SPUEndpointConfig::kDefaultRingSize;
    };
    return {.depth = row.depth != 0 ? row.depth : SPUEndpointConfig::kDefaultDepth,
            .outbound = or_default(row.outbound),
            .inbound = or_default(row.inbound),
            .batch = row.batch};
  }
  return {SPUEndpointConfig::kDefaultDepth, SPUEndpointConfig::kDefaultRingSize,
          SPUEndpointConfig::kDefaultRingSize, 0};
}

void MailboxSharedMemoryEndpoint::init() {
  const Sizes sizes = ReadSizes();
  if (sizes.batch == 0) clearFlag(kHasBatchRing);
  total_size_ = uint64_t{sizes.outbound} + sizes.inbound + (has(kHasBatchRing) ? sizes.batch : 0);
  setState(State::kOn);
}

void MailboxSharedMemoryEndpoint::start(RunLoop& loop) {
  routing_ = MRL_mbi_endpoint_find(name());
  SPU_ASSERT_VALUE(routing_.has_value(), key());
  if (has(kKeepsReports) && spu::force_wake::Exists()) {
    client_id_ = spu::force_wake::TakeClientId();
    has_client_id_ = true;
  }
  source_.init<&MailboxSharedMemoryEndpoint::Pump>(this);
  loop.addEventSource(source_);
  source_.enable();
  MRL_mbi_endpoint_attach(
      *routing_,
      [](void* source, uint64_t) {
        static_cast<RunLoopEventSource*>(source)->signal();
        return false;
      },
      &source_);
  source_.signal();
  step_ = Step::kHello;
  AwaitEnable();
}

/// Sends the hello as soon as the host has started the mailbox endpoint.
void MailboxSharedMemoryEndpoint::AwaitEnable() {
  const uint64_t hello = mailbox::Word(MailboxType::kHello, mailbox::kHelloPayload);
  while (MRL_mbi_endpoint_send_msg(*routing_, hello, MRL_NO_WAIT) == MRL_ST_NOT_READY) {
    SPU_INFO("waiting for endpoint enable, _routing=%x", static_cast<unsigned>(routing_->number()));
    MRL_thread_sleep(kEnablePoll);
  }
  step_ = Step::kAwaitHello;
}

void MailboxSharedMemoryEndpoint::Send(MailboxType type, uint64_t payload) {
  SPU_ASSERT_KERNEL(
      MRL_mbi_endpoint_send_msg(*routing_, mailbox::Word(type, payload), MRL_WAIT_FOREVER));
}

void MailboxSharedMemoryEndpoint::Advance(uint64_t message) {
  const auto type = mailbox::kType.as<MailboxType>(message);
  switch (step_) {
    case Step::kAwaitHello:
      SPU_ASSERT_VALUE(type == MailboxType::kHelloAcknowledged, message);
      Send(MailboxType::kAllocate,
           mailbox::kRegionSize.of(total_size_ / mailbox::kRegionUnit) | mailbox::kRegionMark);
      step_ = Step::kAwaitAllocation;
      return;
    case Step::kAwaitAllocation: {
      SPU_ASSERT_VALUE(type == MailboxType::kAllocated, message);
      const uint32_t kind = has(kTransientMemory) ? kernel::mc::kTransient : kernel::mc::kDefault;
      const hal::BusAddress address(mailbox::kPayload.in(message));
      if (const spu::Status status = region_.Map(address, total_size_, kind); status != spu::kOk) {
        // The host may offer another allocation; until then the endpoint stays as it is.
        SPU_ERROR("%s: cannot map %#llx: %x", name(),
                  static_cast<unsigned long long>(address.value()), static_cast<unsigned>(status));
        return;
      }
      Place();
      return;
    }
    default:
      SPU_INFO("unexpected: msg=%016llx", static_cast<unsigned long long>(message));
  }
}

void MailboxSharedMemoryEndpoint::Place() {
  step_ = Step::kPlace;
  Sizes sizes = ReadSizes();
  if (!has(kHasBatchRing)) sizes.batch = 0;
  uint64_t offset = 0;
  if (sizes.batch != 0) {
    store()->initBatchRing(region_, offset, sizes.batch);
    SendRegion(MailboxType::kBatchPlaced, offset, sizes.batch);
    offset += sizes.batch;
  }
  CreateInbound(region_, offset, sizes.inbound);
  SendRegion(MailboxType::kInboundPlaced, offset, sizes.inbound);
  offset += sizes.inbound;
  CreateOutbound(region_, offset, sizes.outbound);
  SendRegion(MailboxType::kOutboundPlaced, offset, sizes.outbound);
  step_ = Step::kReady;
  setConnected();
}

void MailboxSharedMemoryEndpoint::SendRegion(MailboxType type, uint64_t offset, uint64_t size) {
  Send(type, mailbox::kRegionOffset.of(offset / mailbox::kRegionUnit) |
                 mailbox::kRegionSize.of(size / mailbox::kRegionUnit) | mailbox::kRegionMark);
}

bool MailboxSharedMemoryEndpoint::Pump() {
  uint64_t message;
  while (MRL_mbi_endpoint_receive_msg(*routing_, &message, MRL_NO_WAIT) == MRL_ST_OK) {
    switch (mailbox::kType.as<MailboxType>(message)) {
      case MailboxType::kHelloAcknowledged:
      case MailboxType::kAllocated:
      case MailboxType::kHandshakeStep:
        Advance(message);
        break;
      case MailboxType::kHostDoorbell:
        if (step_ == Step::kReady) drainInbound();
        break;
      case MailboxType::kHostOn:
        HostOn();
        break;
      case MailboxType::kHostOff:
        HostOff();
        break;
      default:
        SPU_INFO("unexpected: msg=%016llx", static_cast<unsigned long long>(message));
    }
  }
  return false;
}

void MailboxSharedMemoryEndpoint::HostOn() {
  setState(State::kWaking);
  if (store() != nullptr) store()->replay();
  Send(MailboxType::kHostOnAcknowledged);
  setState(State::kOn);
  kernel::LockGuard guard(client_lock_);
  if (holds_net_reference_) {
    holds_net_reference_ = false;
    spu::force_wake::NetReference(client_id_, false);
  }
}

void MailboxSharedMemoryEndpoint::HostOff() {
  setState(State::kTurningOff);
  Send(MailboxType::kHostOffAcknowledged);
  setState(State::kOff);
}

void MailboxSharedMemoryEndpoint::wake(uint32_t index) {
  if (state() != State::kOff) return;
  doorbell(index >= 0x10000 ? index >> 16 : index);
  if (has_client_id_) {
    kernel::LockGuard guard(client_lock_);
    if (!holds_net_reference_) {
      holds_net_reference_ = true;
      spu::force_wake::NetReference(client_id_, true);
    }
  }
  setState(State::kWaking);
}

void MailboxSharedMemoryEndpoint::doorbell(uint32_t reason) {
  Send(MailboxType::kDoorbell, reason);
}
