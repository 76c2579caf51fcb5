// The pools of queues, mailboxes, resources and semaphores. Each keeps its free identifiers in a
// kernel queue, which also makes it safe for any task to use.
#include <algorithm>

#include "rtxc/rtxc.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/pools.h"

namespace {

/// The queue pool cannot take its own free list from itself.
constexpr QUEUE kQueuePoolFreeList = 1;

}  // namespace

CRTOSObjectPool::CRTOSObjectPool(const char* name, CObject* parent, intptr_t free_list)
    : CObject(name, parent),
      free_list_(free_list != 0 ? free_list : CQueuePool::instance->Acquire()) {}

CRTOSObjectPool::~CRTOSObjectPool() {
  Stop();
  if (free_list_ != kQueuePoolFreeList) CQueuePool::instance->Return(free_list_);
}

void CRTOSObjectPool::Start(intptr_t first, size_t count) {
  total_ = count;
  auto* const identifiers = static_cast<intptr_t*>(vrn::AllocateOrStop(count, sizeof(intptr_t)));
  for (size_t index = 0; index < count; ++index) identifiers[index] = first + index;
  storage_ = identifiers;
  KS_defqueue(free_list_, sizeof(intptr_t), count, storage_, count);
}

void CRTOSObjectPool::Stop() {
  KS_defqueue(free_list_, 0, 0, nullptr, 0);
  vrn::Deallocate(storage_);
  storage_ = nullptr;
  total_ = 0;
}

intptr_t CRTOSObjectPool::ObjectAcquire() {
  intptr_t object = 0;
  if (KS_dequeue(free_list_, &object) != RC_GOOD) return 0;
  watermark_ = std::max(watermark_, total_ - Available());
  return object;
}

int CRTOSObjectPool::ObjectReturn(intptr_t object) {
  KS_enqueuew(free_list_, &object);
  return 0;
}

size_t CRTOSObjectPool::Available() const { return KS_inqqueue(free_list_); }

int CRTOSObjectPool::Info() const {
  const size_t free = Available();
  int printed = CObject::Info();
  printed += InfoPrint("  pool = %d\n", static_cast<int>(total_));
  printed += InfoPrint("  in-use = %zu, watermark = %zu\n", total_ - free, watermark_);
  return printed + InfoPrint("  free = %dzun\n", static_cast<int>(free));
}

CQueuePool::CQueuePool(const char* name, CObject* parent, size_t count)
    : CRTOSObjectPool(name, parent, kQueuePoolFreeList) {
  Start(kQueuePoolFreeList + 1, count - 1);
  instance = this;
}

CQueuePool::~CQueuePool() { instance = nullptr; }

CMailboxPool::CMailboxPool(const char* name, CObject* parent, size_t count)
    : CRTOSObjectPool(name, parent) {
  Start(1, count);
  instance = this;
}

CMailboxPool::~CMailboxPool() { instance = nullptr; }

CResourcePool::CResourcePool(const char* name, CObject* parent, size_t count)
    : CRTOSObjectPool(name, parent) {
  Start(1, count);
  instance = this;
}

CResourcePool::~CResourcePool() { instance = nullptr; }

CSemaphorePool::CSemaphorePool(const char* name, CObject* parent, size_t count)
    : CRTOSObjectPool(name, parent) {
  Start(1, count);
  instance = this;
}

CSemaphorePool::~CSemaphorePool() { instance = nullptr; }

const char* CSemaphorePool::SemaStatus(intptr_t semaphore, intptr_t* waiting_task) const {
  const TASK state = KS_inqsema(semaphore);
  if (waiting_task) *waiting_task = state == SEMA_PENDING ? 0 : state;
  if (state == SEMA_SIGNALLED) return "Occurred, no task waiting";
  return state == SEMA_PENDING ? "Not occurred, nobody waiting" : "Not occurred, task waiting";
}

void CSemaphorePool::Status(vrn::PrintFunction print, const char* title, bool delimited) const {
  if (!print) return;
  if (delimited) StringDelimiter(print, title);
  print("  Occurred semaphore list status:\n");
  for (unsigned semaphore = 1; semaphore <= total_; ++semaphore) {
    const TASK state = KS_inqsema(semaphore);
    if (state == SEMA_SIGNALLED) {
      print("    [%04u] no task waiting\n", semaphore);
    } else if (state != SEMA_PENDING) {
      const char* const label = CTaskPool::instance->LabelGet(state);
      print("    [%04u] task waiting [%04u: %s]\n", semaphore, static_cast<unsigned>(state),
            label ? label : "---");
    }
  }
  if (delimited) StringDelimiter(print, nullptr);
}

int CSemaphorePool::Info() const {
  const int printed = CRTOSObjectPool::Info();
  Status(CLogger::Print, nullptr, false);
  return printed;
}
