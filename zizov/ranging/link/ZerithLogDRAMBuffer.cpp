#include "zizov/ranging/link/ZerithLogDRAMBuffer.h"

#include <algorithm>

#include "zizov/SPU/service/spu.h"
#include "zizov/ranging/link/ZerithLinkCounters.h"

namespace zerith {
spu::Status ZerithLogDRAMBuffer::init(size_t size) {
  if (size == 0 || size > kCapacity) return spu::kNoResources;
  size_ = size;
  const ScopedLock held(lock_);
  std::ranges::fill(staging_, kFiller);
  fill_ = 0;
  return spu::kOk;
}

bool ZerithLogDRAMBuffer::append(spu::Bytes payload) {
  const ScopedLock held(lock_);
  if (size_ == 0 || fill_ + payload.size() >= size_) return false;
  std::ranges::copy(payload, staging_.begin() + fill_);
  fill_ += payload.size();
  return true;
}

bool ZerithLogDRAMBuffer::wantsFlush() const { return fill_ >= kFlushThreshold; }

void ZerithLogDRAMBuffer::flush(ZerithLinkCounters& counters) {
  const ScopedLock held(lock_);
  SPU_ASSERT_VALUE(fill_ <= kCapacity, fill_);
  if (fill_ != 0 && ring_) WriteToRing(spu::Bytes(staging_).first(fill_));
  counters.log_staged = 0;
  counters.log_flushed += fill_;
  std::ranges::fill(staging_, kFiller);
  fill_ = 0;
}

/// The newest log wins: the host's oldest messages make room for it. A ring too small for the
/// staged bytes even when empty loses them, where it would otherwise stop the processor.
void ZerithLogDRAMBuffer::WriteToRing(spu::Bytes staged) {
  const spu::Bytes pieces[] = {staged};
  while (!iop_ringbuffer_write(ring_, pieces)) {
    if (!DropOldest()) {
      SPU_ERROR("ringbuffer abort at %s:%d", __FILE_NAME__, __LINE__);
      return;
    }
  }
}

bool ZerithLogDRAMBuffer::DropOldest() {
  region_.Invalidate(0, sizeof(vrn::wire::RingHeader));
  if (!iop_ringbuffer_read(ring_)) return false;
  iop_ringbuffer_release(ring_);
  return true;
}

/// Setting a new ring releases the earlier one.
spu::Status ZerithLogDRAMBuffer::setRing(uint64_t address, uint64_t size) {
  if (size != 0 && !iop_ringbuffer_size_is_valid(size)) return spu::kBadArgument;
  const ScopedLock held(lock_);
  ring_address_ = address;
  ring_size_ = size;
  ring_ = {};
  region_.Unmap(/*written=*/true);
  if (size == 0) return spu::kOk;
  // Host memory that cannot be registered is refused, not fatal.
  if (region_.Map(hal::BusAddress(address), size) != spu::kOk) {
    ring_size_ = 0;
    return spu::kBadArgument;
  }
  iop_ringbuffer_init(ring_, region_, 0, size, {}, /*create=*/false,
                      vrn::wire::RingFormat::kCurrent);
  return spu::kOk;
}

}  // namespace zerith
