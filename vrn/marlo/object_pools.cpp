// The pools of kernel objects. Each holds its objects in one block and their handles in a kernel
// queue, which any task may use without a lock.
#include <algorithm>
#include <memory>
#include <span>

#include "kernel/core/queue.h"
#include "vrn/core/heap_array.h"
#include "vrn/marlo/handles.h"
#include "vrn/marlo/mailbox.h"
#include "vrn/marlo/mutex.h"
#include "vrn/marlo/queue.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CRTOSObjectPool";

using vrn::marlo::HandleOf;
using vrn::marlo::ObjectOf;

_mrl_queue* QueueOf(intptr_t free_list) { return ObjectOf<_mrl_queue>(free_list); }

/// Takes each handle of `free_list` out and puts it back after `reset`, in the same order. The
/// queue itself moves them, so the pool's watermark does not see them go.
template <typename Object, typename Reset>
void ResetEach(intptr_t free_list, Reset reset) {
  _mrl_queue* queue = QueueOf(free_list);
  for (size_t left = MRL_queue_count(queue); left > 0; --left) {
    intptr_t handle = 0;
    if (MRL_queue_try_remove(queue, &handle) != MRL_ST_OK) return;
    reset(*ObjectOf<Object>(handle));
    (void)MRL_queue_try_add(queue, &handle);
  }
}

template <typename Object>
std::span<Object> Construct(void* storage, size_t count) {
  const std::span objects(static_cast<Object*>(storage), count);
  std::ranges::uninitialized_value_construct(objects);
  return objects;
}

}  // namespace

CRTOSObjectPool::CRTOSObjectPool(const char* name, CObject* parent, intptr_t)
    : CObject(name, parent), free_list_(HandleOf(new _mrl_queue)) {}

CRTOSObjectPool::~CRTOSObjectPool() {
  Stop();
  delete QueueOf(free_list_);
}

void CRTOSObjectPool::Start(intptr_t count, size_t object_size) {
  VRN_ASSERT(MRL_queue_init(QueueOf(free_list_), static_cast<uint32_t>(count), sizeof(intptr_t)) ==
             MRL_ST_OK);
  total_ = count;
  storage_ = vrn::AllocateOrStop(total_, object_size);
  for (size_t index = 0; index < total_; ++index) {
    ObjectReturn(HandleOf(static_cast<std::byte*>(storage_) + index * object_size));
  }
}

void CRTOSObjectPool::Stop() {
  MRL_queue_destroy(QueueOf(free_list_));
  vrn::Deallocate(storage_);
  storage_ = nullptr;
  total_ = 0;
}

intptr_t CRTOSObjectPool::ObjectAcquire() {
  intptr_t object = 0;
  if (MRL_queue_try_remove(QueueOf(free_list_), &object) != MRL_ST_OK) return 0;
  watermark_ = std::max(watermark_, total_ - Available());
  return object;
}

int CRTOSObjectPool::ObjectReturn(intptr_t object) {
  return MRL_queue_try_add(QueueOf(free_list_), &object) == MRL_ST_OK ? 0 : -1;
}

size_t CRTOSObjectPool::Available() const { return MRL_queue_count(QueueOf(free_list_)); }

int CRTOSObjectPool::Info() const {
  const size_t available = Available();
  int printed = CObject::Info();
  printed += InfoPrint("  pool = %d\n", static_cast<int>(total_));
  printed += InfoPrint("  in-use = %zu, watermark = %zu\n", total_ - available, watermark_);
  return printed + InfoPrint("  free = %dzun\n", static_cast<int>(available));
}

CQueuePool::CQueuePool(const char* name, CObject* parent, size_t count)
    : CRTOSObjectPool(name, parent) {
  Start(count, sizeof(_vrn_queue));
  instance = this;
}

CQueuePool::~CQueuePool() { instance = nullptr; }

CMailboxPool::CMailboxPool(const char* name, CObject* parent, size_t count)
    : CRTOSObjectPool(name, parent) {
  Start(count, sizeof(OSMAILBOX));
  Construct<OSMAILBOX>(storage_, count);
  instance = this;
}

CMailboxPool::~CMailboxPool() { instance = nullptr; }

CResourcePool::CResourcePool(const char* name, CObject* parent, size_t count)
    : CRTOSObjectPool(name, parent) {
  Start(count, sizeof(_vrn_mutex));
  Construct<_vrn_mutex>(storage_, count);
  PoolInit();
  instance = this;
}

CResourcePool::~CResourcePool() { instance = nullptr; }

void CResourcePool::PoolInit() {
  ResetEach<_vrn_mutex>(free_list_, [](_vrn_mutex& mutex) {
    (void)MRL_lock_init(&mutex.lock);
    mutex.reserved = 0;
    mutex.recursion = 0;
  });
}

CSemaphorePool::CSemaphorePool(const char* name, CObject* parent, size_t count)
    : CRTOSObjectPool(name, parent) {
  Start(count, sizeof(mrl_semaphore));
  Construct<mrl_semaphore>(storage_, count);
  PoolInit();
  instance = this;
}

void CSemaphorePool::PoolInit() {
  ResetEach<mrl_semaphore>(free_list_,
                           [](mrl_semaphore& semaphore) { (void)MRL_semaphore_init(&semaphore); });
}

CSemaphorePool::~CSemaphorePool() {
  for (mrl_semaphore& semaphore : std::span(static_cast<mrl_semaphore*>(storage_), total_)) {
    MRL_semaphore_uninit(&semaphore);
  }
  instance = nullptr;
}

/// This kernel does not tell who waits.
const char* CSemaphorePool::SemaStatus(intptr_t semaphore, intptr_t* waiting_task) const {
  if (waiting_task) *waiting_task = 0;
  switch (MRL_semaphore_status(vrn::marlo::SemaphoreOf(semaphore))) {
    case MRL_ST_SIGNALLED:
      return "Occurred, no task waiting";
    case MRL_ST_HAS_WAITER:
      return "Not occurred, task waiting";
    default:
      return "Not occurred, nobody waiting";
  }
}

void CSemaphorePool::Status(vrn::PrintFunction, const char*, bool) const {}
int CSemaphorePool::Info() const { return CRTOSObjectPool::Info(); }

struct CTimerPool::State {
  explicit State(size_t capacity) : timers(capacity) {
    VRN_ASSERT(MRL_queue_init(&free, static_cast<uint32_t>(capacity), sizeof(_clkblk*)) ==
               MRL_ST_OK);
    for (_clkblk& timer : timers) Put(&timer);
  }
  ~State() { MRL_queue_destroy(&free); }

  void Put(_clkblk* timer) { (void)MRL_queue_try_add(&free, &timer); }
  size_t InUse() const { return timers.size() - MRL_queue_count(&free); }

  vrn::HeapArray<_clkblk> timers;
  _mrl_queue free;
  size_t watermark = 0;
};

CTimerPool::CTimerPool(const char* name, CObject* parent, size_t capacity)
    : CObject(name, parent), state_(new State(capacity)) {
  instance = this;
}

CTimerPool::~CTimerPool() {
  delete state_;
  instance = nullptr;
}

_clkblk* CTimerPool::Acquire() {
  _clkblk* timer = nullptr;
  if (MRL_queue_try_remove(&state_->free, &timer) != MRL_ST_OK) return nullptr;
  state_->watermark = std::max(state_->watermark, state_->InUse());
  return timer;
}

void CTimerPool::Return(_clkblk* timer) {
  if (timer < state_->timers.begin() || timer >= state_->timers.end()) return;
  MRL_timer_cancel(timer);
  state_->Put(timer);
}

int CTimerPool::Info() const {
  const size_t in_use = state_->InUse();
  int printed = CObject::Info();
  printed += InfoPrint("  pool = %d\n", static_cast<int>(state_->timers.size()));
  printed += InfoPrint("  in-use = %zu, watermark = %zu\n", in_use, state_->watermark);
  return printed + InfoPrint("  free = %zu\n", state_->timers.size() - in_use);
}
