/*
 * Runs the static-area window in a task of its own and gives the codec controller its side of the
 * exchange. The controller calls Start, then NextBuffer and Hand for a sampled frame, and TakeMap
 * once a window is handed over. Buffers travel through the ring; one semaphore wakes the task, the
 * other reports a finished map.
 */
#include "cendro2/pipe/static_area_task.h"

#include <algorithm>

#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace cendro {
namespace {

constexpr size_t kStack = 4096;
/// Below its codec controller, which produces the buffers.
constexpr int kPriorityDrop = 2;

}  // namespace

os::Task SpawnStaticAreaQpTask(int controller_priority, sStaticAreaQpTaskArgs* arguments) {
  return os::Spawn("StaticAreaQpTask", controller_priority - kPriorityDrop, kStack,
                   staticAreaQpTask, arguments);
}

void staticAreaQpTask() {
  auto& arguments = *static_cast<sStaticAreaQpTaskArgs*>(os::TaskArgument());
  os::Wait(*arguments.wait);
  while (CTaskPool::instance->runUntil()) {
    switch (StaticAreaWindowStep(*arguments.window)) {
      // Sleeps only once the ring is drained, so a surplus signal costs no more than one empty
      // step.
      case WindowStep::kEmpty:
        os::Wait(*arguments.wait);
        break;
      case WindowStep::kComputed:
        os::Signal(*arguments.done);
        break;
      case WindowStep::kTaken:
        break;
    }
  }
  os::Terminate(os::kThisTask);
}

StaticAreaTaskClient::StaticAreaTaskClient()
    : wait_(os::AcquireSemaphore()), done_(os::AcquireSemaphore()) {}

StaticAreaTaskClient::~StaticAreaTaskClient() {
  // The task waits on and signals both semaphores, so it must end before they are returned.
  if (task_ != 0) CTaskPool::instance->Terminate(task_);
  for (const os::Semaphore semaphore : {wait_, done_})
    if (semaphore != 0) os::ReturnSemaphore(semaphore);
}

void StaticAreaTaskClient::Start(int controller_priority, const StaticAreaGrid& grid,
                                 std::span<uint32_t> storage) {
  InitCbp0FlagBufQueue(window_.queue, storage);
  window_.counter = StaticAreaWindow::kComputed;
  window_.flags_ready.store(0);
  handed_ = 0;
  window_frame_id_ = 0;
  map_.fill(0);
  window_.state = grid;
  // Replaces the grid's own map span, so the task writes into this object and TakeMap copies from
  // there.
  window_.state.lower_qp = map_;
  if (task_ != 0) return;
  // Without semaphores no task starts: running() stays false and NextBuffer gives null.
  if (wait_ == 0 || done_ == 0) {
    CLogger::Log("no semaphores for the static-area task\n");
    return;
  }
  arguments_ = {.wait = &wait_, .done = &done_, .window = &window_};
  task_ = SpawnStaticAreaQpTask(controller_priority, &arguments_);
}

Cbp0FlagBuffer* StaticAreaTaskClient::NextBuffer() {
  if (task_ == 0) return nullptr;
  Cbp0FlagBuffer* const buffer = TryGetEmptyCbp0FlagBufFromQueue(window_.queue);
  return buffer != nullptr && buffer->flags != nullptr ? buffer : nullptr;
}

void StaticAreaTaskClient::Hand(Cbp0FlagBuffer& buffer, bool window_start, uint32_t frame_id) {
  buffer.window_start = window_start ? 1 : 0;
  buffer.frame_id = frame_id;
  // Buffers before the first window start belong to no window.
  handed_ = window_start ? 1 : handed_ + (handed_ != 0 ? 1 : 0);
  if (window_start) window_frame_id_ = frame_id;
  (void)GetEmptyCbp0FlagBufFromQueueDone(window_.queue);
  // Signalled after the commit, so the woken task finds the buffer in the ring.
  os::Signal(wait_);
}

bool StaticAreaTaskClient::TakeMap(std::span<uint32_t> map, uint32_t& flagged) {
  if (handed_ < StaticAreaWindow::kFull) return false;
  // The ready flag may still be the previous window's while the task has not yet taken this
  // window's first buffer: only the computed frame tells the two apart.
  while (window_.flags_ready.load(std::memory_order_acquire) == 0 ||
         window_.computed_frame_id != window_frame_id_)
    os::Wait(done_);
  // The task rewrites map_ only after three more buffers, which come from this same client, so the
  // copy is not disturbed. A longer destination keeps its tail unchanged.
  std::copy_n(map_.begin(), std::min(map.size(), map_.size()), map.begin());
  flagged = window_.state.flagged;
  return true;
}

}  // namespace cendro
