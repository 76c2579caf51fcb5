// Reference counting and cache maintenance of buffers.
#include "vrn/buffer/CBuffer.h"

#include <algorithm>
#include <utility>

#include "hal/memory.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CBuffer";

// Covers only the payload of each plane, not its full size, and skips planes without memory.
void MaintainPayloads(std::span<const vrn::Plane> planes, void (*maintain)(hal::Address, size_t)) {
  for (const vrn::Plane& plane : planes) {
    if (plane.address) maintain(plane.address, plane.payload);
  }
}

const char* TruthText(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace

// The test and the increment share one mask, so no handler can release the buffer between them.
void CBuffer::Retain() {
  const os::InterruptsMasked masked;
  if (retain_count_ >= 1) ++retain_count_;
}

void CBuffer::Release() {
  // Once the count has dropped, another task may take the buffer and change its callback.
  const ReleaseCallback callback = callback_;
  // Copied together with the callback, for the same reason.
  void* const argument = callback_argument_;
  bool was_last = false;
  {
    const os::InterruptsMasked masked;
    // A count of 1 drops to 0 and is stored as `kFree`. A free buffer, at -255, fails the first
    // test and is not decremented.
    was_last = retain_count_ >= 1 && --retain_count_ == 0;
    if (was_last) retain_count_ = kFree;
  }
  if (was_last) {
    // Must come before the return to the pool, after which the planes may describe someone else's
    // memory.
    if (write_back_pending_) WriteBack();
    if (pool_ != nullptr) pool_->Return(this);
  }
  // Runs with the mask lifted and after the return, so after a last release the callback may find
  // the buffer already in use again.
  if (callback != nullptr) callback(argument, this);
}

int CBuffer::GetRetain() const {
  const os::InterruptsMasked masked;
  return retain_count_;
}

// One mask covers both fields, so no handler can run between the change of the callback and that
// of its argument.
void CBuffer::ReleaseCallbackSet(ReleaseCallback callback, void* argument) {
  const os::InterruptsMasked masked;
  callback_ = callback;
  callback_argument_ = argument;
}

// Entries beyond the new count keep their old contents, but `Planes` and `PlaneGet` do not show
// them.
void CBuffer::Assign(uint64_t tag, std::span<const vrn::Plane> planes) {
  VRN_ASSERT(planes.size() <= vrn::kMaxPlanes);
  tag_ = tag;
  plane_count_ = planes.size();
  std::ranges::copy(planes, planes_.begin());
  write_back_pending_ = false;
  invalidate_pending_ = false;
}

void CBuffer::Link(uint64_t tag, std::span<const vrn::Plane> planes) {
  // Activation zeroes the payloads, so it has to come first; after `Assign` it would wipe those of
  // the new planes.
  Activate();
  Assign(tag, planes);
}

void CBuffer::Activate() {
  const os::InterruptsMasked masked;
  // A buffer in use keeps its count, payloads, status and callback.
  if (retain_count_ != kFree) return;
  PayloadSet(0);
  retain_count_ = 1;
  status_ = 0;
  callback_ = nullptr;
  callback_argument_ = nullptr;
}

vrn::Plane CBuffer::PlaneGet(size_t plane) const {
  return plane < plane_count_ ? planes_[plane] : vrn::Plane{};
}

std::span<std::byte> CBuffer::DataGet(size_t plane) const {
  const vrn::Plane described = PlaneGet(plane);
  if (!described.address) return {};
  // An address that cannot be resolved gives an empty span, just as a missing plane does.
  return hal::Resolve(described.address, described.size).value_or(std::span<std::byte>());
}

void CBuffer::PayloadSet(size_t bytes) {
  for (size_t plane = 0; plane < plane_count_; ++plane) PayloadSet(plane, bytes);
}

// A plane that does not exist is ignored. The value is cut to 32 bits and not compared with the
// plane's size.
void CBuffer::PayloadSet(size_t plane, size_t bytes) {
  if (plane < plane_count_) planes_[plane].payload = static_cast<uint32_t>(bytes);
}

// Works on the payloads as they stand now, so set them first: bytes beyond them are not written
// back. An uncached buffer returns early and keeps its flag.
void CBuffer::WriteBack() {
  if (!cached_) return;
  MaintainPayloads(Planes(), WriteBackDataCacheRange);
  write_back_pending_ = false;
}

void CBuffer::Invalidate() {
  if (!cached_) return;
  MaintainPayloads(Planes(), InvalidateDataCacheRange);
  invalidate_pending_ = false;
}

// Returns the previous level, so that a caller can restore it.
int CBuffer::DbgLevelSet(int level) { return std::exchange(debug_level_, level); }

uint64_t CBuffer::SpecialFn(uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }

// Returns the sum of what the print calls return.
int CBuffer::Info(vrn::Outputter print) const {
  int length = pool_ != nullptr ? print("BUFFER: child of %s\n", pool_->NameGet())
                                : print("BUFFER: no parent\n");
  length += print("  this = %p, debug level = %d\n", this, debug_level_);
  length += print("  retain = %d\n", GetRetain());
  length += print("  cached = %s\n", TruthText(cached_));
  if (cached_) {
    length += print("  writeback = %s\n", TruthText(write_back_pending_));
    length += print("  invalidate = %s\n", TruthText(invalidate_pending_));
  }
  length += print("  data blocks = %zu\n", plane_count_);
  for (size_t index = 0; index < plane_count_; ++index) {
    const vrn::Plane& plane = planes_[index];
    length += print("    block[%zu] = %p, size =%u, stride = %u, payload = %u\n", index,
                    reinterpret_cast<void*>(plane.address.value()), plane.size, plane.stride,
                    plane.payload);
  }
  return length;
}

// `target` must not be null. Only the target's count rises here; the proxy gets its own first
// reference from `Link` or `Activate`.
void CBufferProxy::SetRef(CBuffer* target) {
  target_ = target;
  target_->Retain();
}

void CBufferProxy::Retain() {
  if (target_ != nullptr) target_->Retain();
  CBuffer::Retain();
}

// The target goes first, so it may be back in its pool before the proxy's callback runs. With one
// reference from `Link`, one from `SetRef` and one `Retain`, two releases free the proxy and take
// back both of its references to the target.
void CBufferProxy::Release() {
  if (target_ != nullptr) target_->Release();
  CBuffer::Release();
}
