// The task pool: its tasks' life from construction to deinit, the update buffers in one block of
// shared memory, and the look-up of the RPC client.
#include "q6isp/filters/PDAF/engine/PixelEngineTaskPool.h"

#include <algorithm>

#include "q6isp/common/misc/SysUtil.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"
#include "vrn/os/pools.h"

namespace PDAF::PixelEngine {

namespace {

/// A look-up less than this old is not repeated.
constexpr uint64_t kLookUpPeriodMs = 1001;

}  // namespace

// tasks_ is a fixed array of six, so a request for 8 tasks is cut to 6 here and again in init.
TaskPool::TaskPool(unsigned long tasks, Protocol protocol)
    : numTasks_(std::min(tasks, kMaxTasks)), protocol_(protocol) {}

bool TaskPool::isSupported() {
  uint32_t disabled = 0;
  // When there is no environment, or the argument is left untouched, `disabled` stays 0 and the
  // pool counts as supported.
  if (CEnvironment::instance != nullptr)
    (void)CEnvironment::instance->BootArg(kBootArgDisable, &disabled);
  return disabled == 0;
}

void TaskPool::AllocateBuffers(CObject* parent, unsigned long count) {
  const vrn::PlaneFormat plane{.size = kUpdateBufferSize, .alignment = CMMU::cacheLineSize};
  const vrn::Geometry geometry(&plane, 1);
  const size_t size = CBufferPoolStatic::PoolSizeGet(count, geometry);
  // Without shared memory updatePool_ stays null; init still completes, but getTask then returns
  // null.
  if (CSharedMemory::instance == nullptr) return;
  sharedMemory_ =
      CSharedMemory::instance->Malloc(size, kSharedMemoryTag, nullptr, eCacheMode::kLegacy);
  if (!sharedMemory_) return;
  updatePool_ =
      new CBufferPoolStatic("PDAFUpdatePool", parent, sharedMemory_, size, count, geometry);
}

void TaskPool::init(CObject* parent, unsigned long count, long* signals) {
  numTasks_ = std::min(count, kMaxTasks);
  if (isSupported()) AllocateBuffers(parent, numTasks_);
  for (unsigned long i = 0; i < numTasks_; ++i) {
    Task& task = tasks_[i];
    task.pool_ = this;
    // This semaphore serves blocking requests and belongs to the task until deinit returns it;
    // signal_ is supplied by the caller and is only forgotten there.
    task.completion_ =
        CSemaphorePool::instance != nullptr ? CSemaphorePool::instance->ObjectAcquire() : 0;
    task.updateBuffer_ = nullptr;
    task.signal_ = signals != nullptr ? signals[i] : 0;
    task.setState(Task::State::free);
  }
  initialised_ = 1;
}

void TaskPool::deinit() {
  // Walks the whole array, not just numTasks_; tasks that init did not reach hold completion_ 0
  // and so return no semaphore.
  for (Task& task : tasks_) {
    task.state_ = Task::State::unused;
    task.statusText_ = "NONE";
    task.error_ = 0;
    task.request_ = {};
    for (uint64_t& stamp : task.timeStamps_) stamp = 0;
    task.signal_ = 0;
    if (task.completion_ != 0 && CSemaphorePool::instance != nullptr) {
      CSemaphorePool::instance->Return(task.completion_);
    }
    task.completion_ = 0;
    task.stale_ = 0;
    task.pool_ = nullptr;
  }
  ForgetRPC();
  numTasks_ = 0;
  traceFlags_ = 0;
  protocol_ = Protocol::LOCAL;
  vector_ = 0;
  initialised_ = 0;
  // The buffer pool is built on the shared block, so it is deleted before the block is freed.
  delete updatePool_;
  updatePool_ = nullptr;
  if (sharedMemory_ && CSharedMemory::instance != nullptr)
    CSharedMemory::instance->Free(sharedMemory_);
  sharedMemory_ = {};
}

Task* TaskPool::getTask(unsigned int channel, unsigned long long frame) {
  if (enabled_ == 0 || updatePool_ == nullptr || numTasks_ == 0) return nullptr;
  Task* free = nullptr;
  for (unsigned long i = 0; i < numTasks_ && free == nullptr; ++i) {
    if (tasks_[i].state_ == Task::State::free) free = &tasks_[i];
  }
  // The buffer is taken only for a task that can hold it.
  if (free == nullptr) return nullptr;
  // Does not wait: when the buffers are all out the caller gets null at once and the task found
  // above is left unchanged.
  CBuffer* buffer = updatePool_->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  free->channel_ = static_cast<int32_t>(channel);
  free->frame_ = static_cast<int64_t>(frame);
  free->updateBuffer_ = buffer;
  return free;
}

CRPCClient* TaskPool::getRPC(bool refresh) {
  if (refresh) ForgetRPC();
  if (rpc_ == nullptr) LookUpRPC();
  return rpc_;
}

void TaskPool::LookUpRPC() {
  const uint64_t now = IspTimeCodeToMilliSeconds(IspTimeCodeGet());
  // After a look-up at 5000 ms, calls up to 6000 ms return early and one at 6001 ms looks again. A
  // stored time of 0 skips this limit.
  if (rpcLookUpMs_ != 0 && now - rpcLookUpMs_ < kLookUpPeriodMs) return;
  CRPCClient* client = CRPCClient::instance;
  // The time is stored before the client is judged, so a failed look-up also holds off the next
  // one.
  rpcLookUpMs_ = now;
  // All four service bits must be set: a mask of 0x1C000 lacks bit 17, and rpc_ stays null, so
  // tasks run locally.
  if (client != nullptr && (client->EnableGet() & kRemoteServiceMask) == kRemoteServiceMask) {
    rpc_ = client;
  }
}

void TaskPool::ForgetRPC() {
  rpc_ = nullptr;
  // Clearing the time as well lets the next LookUpRPC run without waiting out the period.
  rpcLookUpMs_ = 0;
}

}  // namespace PDAF::PixelEngine
