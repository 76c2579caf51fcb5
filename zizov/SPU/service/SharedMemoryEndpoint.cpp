// Where a report goes: into the outbound ring while the peer is up, else into the store, the batch
// ring, a wake of the peer, or nowhere, by the report's flags. And when the peer is told.
#include "zizov/SPU/service/SharedMemoryEndpoint.h"

#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/service/EndpointStore.h"
#include "zizov/SPU/service/spu.h"

namespace {

namespace flag = spu::report_flag;
using spu::StoreCode;

}  // namespace

bool SharedMemoryEndpoint::enqueueReport(spu::Pieces pieces, spu::Routing routing) {
  const uint32_t ring_or_batch = routing.flags & (flag::kRing | flag::kBatchable);
  if (state() == State::kOn || ring_or_batch == flag::kRing) return WriteOutbound(pieces, routing);
  if (ring_or_batch == (flag::kRing | flag::kBatchable)) {
    if (has(kHasBatchRing) && store() != nullptr)
      return store()->store(*this, StoreCode::kBatchNow, pieces, routing);
    return WriteOutbound(pieces, routing);
  }
  if (has(kKeepsReports) && store() != nullptr &&
      (state() == State::kWaking || (routing.flags & flag::kWake) != 0)) {
    const bool stored = store()->store(*this, StoreCode::kForPeer, pieces, routing);
    if (state() != State::kWaking) wake(routing.index);
    return stored;
  }
  if ((routing.flags & flag::kBatchable) == 0 || !has(kHasBatchRing) || store() == nullptr)
    return false;
  store()->store(*this, StoreCode::kBatchable, pieces, routing);
  return true;
}

bool SharedMemoryEndpoint::WriteOutbound(spu::Pieces pieces, spu::Routing routing) {
  kernel::LockGuard guard(outbound_lock_);
  const uint32_t urgent = (routing.flags >> 1) & spu::wire::kRingRecordUrgent.mask();
  if (iop_ringbuffer_write(outbound_, pieces, {.word2 = routing.key, .word3 = urgent})) return true;
  if (!full_logged_) {
    full_logged_ = true;
    SPU_INFO("%s: queue is full (%#x)", "enqueueReport", routing.flags);
  }
  return false;
}

bool SharedMemoryEndpoint::DoorbellIsDue(const iop_ringbuffer_progress& progress) {
  if (doorbell_threshold_ == kNoDoorbell) return false;
  if (doorbell_threshold_ < 2) return progress.was_empty();
  ++unannounced_writes_;
  return spu::wire::kRingRecordUrgent.in(progress.words.word3) ||
         unannounced_writes_ >= doorbell_threshold_;
}

void SharedMemoryEndpoint::OnWritten(const iop_ringbuffer_progress& progress) {
  if (progress.was_empty()) full_logged_ = false;
  if (DoorbellIsDue(progress)) {
    unannounced_writes_ = 0;
    doorbell(spu::wire::doorbell_reason::kNewReports);
  }
  const bool above = progress.fill() > progress.data_size / 2;
  if (above && !above_high_water_) {
    spu::profile::RecordWake(spu::wire::doorbell_reason::kAboveHalfFull, this);
    doorbell(spu::wire::doorbell_reason::kAboveHalfFull);
  }
  above_high_water_ = above;
}

void SharedMemoryEndpoint::setDoorbellThreshold(int16_t writes) {
  flushDoorbell();
  doorbell_threshold_ = writes;
}

void SharedMemoryEndpoint::flushDoorbell() {
  if (unannounced_writes_ == 0) return;
  unannounced_writes_ = 0;
  doorbell(spu::wire::doorbell_reason::kNewReports);
}

void SharedMemoryEndpoint::drainInbound() {
  // A command run from here may run the loop again, and with it another drain: the first one
  // reads on.
  if (draining_) return;
  kernel::LockGuard guard(inbound_lock_);
  draining_ = true;
  while (const std::optional<iop_ringbuffer_record> record = iop_ringbuffer_read(inbound_)) {
    adapter().receive(record->words.word2, record->payload, record->words.word3);
    iop_ringbuffer_release(inbound_);
  }
  draining_ = false;
}

void SharedMemoryEndpoint::resetRings() {
  {
    kernel::LockGuard guard(outbound_lock_);
    iop_ringbuffer_reset(outbound_);
    above_high_water_ = false;
    full_logged_ = false;
  }
  kernel::LockGuard guard(inbound_lock_);
  iop_ringbuffer_reset(inbound_);
}

void SharedMemoryEndpoint::CreateOutbound(const spu::HostRegion& region, size_t offset,
                                          size_t size) {
  const iop_ringbuffer_operations operations{
      .owner = this, .notify = [](void* owner, const iop_ringbuffer_progress& progress) {
        static_cast<SharedMemoryEndpoint*>(owner)->OnWritten(progress);
      }};
  kernel::LockGuard guard(outbound_lock_);
  iop_ringbuffer_init(outbound_, region, offset, size, operations);
}

void SharedMemoryEndpoint::CreateInbound(const spu::HostRegion& region, size_t offset,
                                         size_t size) {
  kernel::LockGuard guard(inbound_lock_);
  iop_ringbuffer_init(inbound_, region, offset, size);
}
