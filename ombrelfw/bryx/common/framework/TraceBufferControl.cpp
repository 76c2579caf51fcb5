/*
 * Collects trace records in pooled buffers and hands them over a buffer at a time. Append fills
 * the current buffer and queues it once full; MoveOldest empties the queue first and then the
 * current buffer. One mutex guards the pool, queue and current buffer, and the private helpers
 * rely on their caller for it.
 */
#include "ombrelfw/bryx/common/framework/TraceBufferControl.h"

#include <cstring>

#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./bryx/common/framework/CRPCClient";
}  // namespace

TraceBufferControl::TraceBufferControl() {
  VRN_ASSERT_TEXT(traceBufferPool.AvailableGet() != 0, "traceBufferPool != 0");
  VRN_ASSERT_TEXT(traceBufferMutex != (os::Mutex)0, "traceBufferMutex != (VRNMUTEX)0");
}

TraceBufferControl::~TraceBufferControl() {
  while (Buffer* buffer = PopFull()) (void)traceBufferPool.Return(buffer);
  if (current_) (void)traceBufferPool.Return(current_);
  VRN_ASSERT_TEXT(fullCount_ == 0, "size == 0");
}

TraceBufferControl::Buffer* TraceBufferControl::TakeFromPool() {
  auto* buffer = static_cast<Buffer*>(traceBufferPool.Get());
  if (buffer == nullptr) {
    VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel,
               "ERR: ", "All %d of trace buffer cache is used. (trace point drops)",
               static_cast<int>(kBuffers));
  }
  return buffer;
}

void TraceBufferControl::PushFull(Buffer* buffer) {
  // Only eight buffers exist, so the ring cannot overflow unless one is queued twice.
  VRN_ASSERT_TEXT(fullCount_ < kBuffers, "pushCQ(traceBuffer) != -1");
  full_[fullWrite_] = buffer;
  fullWrite_ = (fullWrite_ + 1) % kBuffers;
  ++fullCount_;
}

TraceBufferControl::Buffer* TraceBufferControl::PopFull() {
  if (fullCount_ == 0) return nullptr;
  Buffer* buffer = full_[fullRead_];
  fullRead_ = (fullRead_ + 1) % kBuffers;
  --fullCount_;
  return buffer;
}

TraceBufferControl::Appended TraceBufferControl::Append(const ombrel::wire::TraceRecord& record) {
  CScopedLock lock(traceBufferMutex);
  bool pushed = false;
  // A full buffer is queued by the next record, not by its last: the 64th append answers filled =
  // false, the 65th true.
  if (current_ && currentCount_ == kRecords) {
    PushFull(current_);
    pushed = true;
    current_ = nullptr;
  }
  if (current_ == nullptr) {
    current_ = TakeFromPool();
    currentCount_ = 0;
    // The point is dropped, yet `filled` may be true if this call queued the last buffer. current_
    // stays null, so the next append tries the pool again.
    if (current_ == nullptr) return {.stored = false, .filled = pushed};
  }
  (*current_)[currentCount_++] = record;
  return {.stored = true, .filled = pushed};
}

bool TraceBufferControl::HasFull() const {
  CScopedLock lock(traceBufferMutex);
  return fullCount_ != 0;
}

bool TraceBufferControl::Empty() const {
  CScopedLock lock(traceBufferMutex);
  return fullCount_ == 0 && (current_ == nullptr || currentCount_ == 0);
}

uint32_t TraceBufferControl::MoveOldest(ombrel::wire::TraceRecord* batch) {
  CScopedLock lock(traceBufferMutex);
  Buffer* buffer = PopFull();
  uint32_t count = kRecords;
  if (buffer == nullptr) {
    buffer = current_;
    count = currentCount_;
    // Detached even when partly filled, so the next append starts a fresh buffer.
    current_ = nullptr;
    currentCount_ = 0;
  }
  if (buffer == nullptr) return 0;
  std::memcpy(static_cast<void*>(batch), buffer, count * sizeof(ombrel::wire::TraceRecord));
  (void)traceBufferPool.Return(buffer);
  return count;
}
