/*
 * Keeps the newest debug lines in a ring in shared memory, overwriting the oldest. The constructor
 * allocates and resets the ring, and addItem forwards to addItemV, which fills the next slot under
 * the mutex. If the allocation fails, items_ stays null and both resetting and adding do nothing.
 */
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"

#include <cstdio>
#include <cstring>

#include "hal/memory.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "vrn/link/CSharedMemory.h"

namespace {
constexpr char kLogSource[] = "./bryx/common/Debug/CTraceBuffer";
constexpr uint32_t kTag = 0x54425546;  // 'TBUF'
}  // namespace

CTraceBuffer::CTraceBuffer(const char* name, CObject* parent, uint32_t items)
    : CObject(name, parent), size_(items) {
  VRN_ASSERT_TEXT(nullptr == instance, "__null == instance");
  VRN_ASSERT_TEXT(mutex_ != (os::Mutex)0, "mutex != (VRNMUTEX) 0");
  instance = this;
  if (CSharedMemory::instance) block_ = CSharedMemory::instance->Malloc(items * sizeof(Item), kTag);
  if (block_) items_ = hal::ResolveAs<Item>(block_);
  CLogger::Print("CTraceBuffer() create: pPtr=%p\n", static_cast<void*>(items_));
  resetTraceBuffer();
}

CTraceBuffer::~CTraceBuffer() {
  if (block_ && CSharedMemory::instance) CSharedMemory::instance->Free(block_);
  items_ = nullptr;
  instance = nullptr;
}

void CTraceBuffer::resetTraceBuffer() {
  if (items_ == nullptr) return;
  {
    // The inner scope releases the mutex before the two addItem calls, which take it themselves.
    CScopedLock lock(mutex_);
    std::memset(static_cast<void*>(items_), 0, size_t{size_} * sizeof(Item));
    count_ = 0;
  }
  addItem(0, "OMBREL Trace Buffer starts:\n");
  addItem(0, "TraceBuffer:     %p\n", static_cast<void*>(items_));
}

void CTraceBuffer::addItem(uint32_t level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  addItemV(level, format, arguments);
  va_end(arguments);
}

void CTraceBuffer::addItemV(uint32_t level, const char* format, va_list arguments) {
  if (items_ == nullptr || size_ == 0) return;
  CScopedLock lock(mutex_);
  // With four slots, the fifth line finds count_ at 4 and reuses slot 0; it is numbered 5, since
  // the number is taken after the increment.
  Item& item = items_[count_ % size_];
  ++count_;
  item.state = Item::kWritten | static_cast<uint32_t>(Item::kNumber.of(count_));
  item.level = level;
  item.time_code = IspTimeCodeGet();
  std::vsnprintf(item.text, sizeof item.text, format, arguments);
}
