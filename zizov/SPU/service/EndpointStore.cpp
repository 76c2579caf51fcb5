// The store of messages that wait for their peer. Records lie one after the other, oldest first; a
// replay takes some out and closes the gap, so that the order of the rest is kept.
#include "zizov/SPU/service/EndpointStore.h"

#include <algorithm>
#include <cstring>

#include "zizov/SPU/service/DRAMRunLoopEventSource.h"
#include "zizov/SPU/service/spu.h"

namespace spu {

/// The head of each stored message.
struct StoreBuffer::Record {
  static constexpr uint16_t kCodeShift = 14;
  static constexpr uint16_t kLengthMask = 0x3FFF;

  SPUEndpoint* endpoint;
  uint16_t next;      ///< Offset just behind this record.
  uint16_t previous;  ///< 0xFFFF for the first.
  uint16_t code_and_length;
  uint16_t reserved;
  uint32_t key;
  uint32_t flags;
  uint32_t index;

  StoreCode code() const { return static_cast<StoreCode>(code_and_length >> kCodeShift); }
  size_t length() const { return (code_and_length & kLengthMask) - 12u; }
};

namespace {

constexpr uint16_t kNone = 0xFFFF;
constexpr size_t kRecordHead = 28;

constexpr size_t Footprint(size_t length) { return (length + 31) & ~size_t{3}; }

}  // namespace

StoreBuffer::Record StoreBuffer::At(size_t offset) const {
  Record record;
  std::memcpy(static_cast<void*>(&record), storage_.data() + offset, kRecordHead);
  return record;
}

bool StoreBuffer::Append(SPUEndpoint& endpoint, StoreCode code, Pieces pieces, Routing routing) {
  kernel::LockGuard guard(lock_);
  const size_t length = SPU_iovec_length(pieces);
  const size_t footprint = Footprint(length);
  if (length > Record::kLengthMask - 12 || !base::Fits(used_, footprint, storage_.size()))
    return false;
  Record record{.endpoint = &endpoint,
                .next = static_cast<uint16_t>(used_ + footprint),
                .previous = kNone,
                .code_and_length = static_cast<uint16_t>(
                    std::to_underlying(code) << Record::kCodeShift | (length + 12)),
                .key = routing.key,
                .flags = routing.flags,
                .index = routing.index};
  std::memcpy(storage_.data() + used_, &record, kRecordHead);
  Gather(pieces, storage_.subspan(used_ + kRecordHead, length));
  used_ += footprint;
  return true;
}

bool StoreBuffer::WantsFlush() {
  kernel::LockGuard guard(lock_);
  return used_ * 100 >= storage_.size() * flush_percent_;
}

void StoreBuffer::Send(const Record& record, Bytes message) {
  const Bytes pieces[] = {message};
  const Routing routing{.key = record.key, .flags = record.flags, .index = record.index};
  if (record.code() == StoreCode::kForPeer) {
    record.endpoint->enqueueReport(
        pieces, {routing.key, routing.flags | report_flag::kRing, routing.index});
  } else if (record.endpoint->store() == nullptr ||
             !record.endpoint->store()->sendToHistorical(pieces, routing)) {
    SPU_INFO("sendToHistorical failed; ep=%p (%s)", static_cast<void*>(record.endpoint),
             record.endpoint->name());
  }
}

size_t StoreBuffer::Replay(const SPUEndpoint* endpoint, size_t limit) {
  kernel::LockGuard guard(lock_);
  if (replaying_) return 0;
  replaying_ = true;
  size_t taken = 0;
  size_t kept = 0;
  for (size_t offset = 0; offset < used_;) {
    const Record record = At(offset);
    const size_t footprint = Footprint(record.length());
    const bool take =
        (endpoint == nullptr || record.endpoint == endpoint) && (limit == 0 || taken < limit);
    if (take) {
      Send(record, storage_.subspan(offset + kRecordHead, record.length()));
      ++taken;
    } else {
      std::memmove(storage_.data() + kept, storage_.data() + offset, footprint);
      kept += footprint;
    }
    offset += footprint;
  }
  used_ = kept;
  replaying_ = false;
  return taken;
}

}  // namespace spu

bool EndpointStore::store(SPUEndpoint& endpoint, spu::StoreCode code, spu::Pieces pieces,
                          spu::Routing routing) {
  return buffer_.Append(endpoint, code, pieces, routing);
}

void EndpointStore::initBatchRing(const spu::HostRegion&, size_t, size_t) {
  MRL_abort("not supported");
}

bool EndpointStore::sendToHistorical(spu::Pieces, spu::Routing) { MRL_abort("not supported"); }

bool BatchEndpointStore::store(SPUEndpoint& endpoint, spu::StoreCode code, spu::Pieces pieces,
                               spu::Routing routing) {
  if (code == spu::StoreCode::kBatchNow) return sendToHistorical(pieces, routing);
  endpoint_ = &endpoint;
  const bool stored = EndpointStore::store(endpoint, code, pieces, routing);
  if (buffer().WantsFlush()) {
    spu::dram::RunWhenAvailable(
        [](void* store) {
          auto& self = *static_cast<BatchEndpointStore*>(store);
          self.replay(self.endpoint_);
        },
        this, /*auto_release=*/true);
  }
  return stored;
}

void BatchEndpointStore::initBatchRing(const spu::HostRegion& region, size_t offset, size_t size) {
  kernel::LockGuard guard(ring_lock_);
  iop_ringbuffer_init(ring_, region, offset, size);
}

bool BatchEndpointStore::sendToHistorical(spu::Pieces pieces, spu::Routing routing) {
  kernel::LockGuard guard(ring_lock_);
  const uint32_t urgent = (routing.flags >> 1) & spu::wire::kRingRecordUrgent.mask();
  return iop_ringbuffer_write(ring_, pieces, {.word2 = routing.key, .word3 = urgent});
}
