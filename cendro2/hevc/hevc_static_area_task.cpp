// The static-area task of an HEVC client whose static-area selection runs on the task's path: INIT
// starts it, the data collection after each sampled pipe run hands it the frame's CBP0 flags, and
// the micro-processors' configuration takes the map of each full window from it.
//
// A window is the start sample of a period and the samples after it; the controller counts what it
// handed to the task, so it waits for the task only when the task has a full window to finish.
#include <algorithm>

#include "cendro2/hevc/CHEVCController.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace cendro {
namespace {

/// The static-area selection whose map the task computes.
constexpr uint32_t kTaskSelection = 2;
/// The state words: the map is made from counts of at least 2; the stage runs the task or not.
constexpr uint32_t kStateWord = 2, kTaskStage = 4, kOwnStage = 3;

}  // namespace

void CHEVCController::StartStaticAreaTask() {
  const uint32_t select = enc_.eStaticAreasLowQpSel;
  if (select == 0) return;
  StaticAreaState& area = enc_.static_area;
  area.mode_word = kStateWord;
  area.stage_word = select == kTaskSelection ? kTaskStage : kOwnStage;
  if (select != kTaskSelection || !cbp0_storage_) return;
  if (!static_task_) {
    static_task_ = std::make_unique<StaticAreaTask>();
    static_task_->wait = os::AcquireSemaphore();
    static_task_->done = os::AcquireSemaphore();
  }
  StaticAreaTask& task = *static_task_;
  // A later INIT starts the ring and the window afresh; the task waits for its next buffer.
  InitCbp0FlagBufQueue(task.window.queue, *cbp0_storage_);
  task.window.counter = StaticAreaWindow::kComputed;
  task.window.flags_ready.store(0);
  task.handed = 0;
  task.map.fill(0);
  task.window.state = StaticGrid();
  task.window.state.lower_qp = task.map;
  if (task.task != 0) return;
  if (task.wait == 0 || task.done == 0) {
    CLogger::Log("CHEVCController: no semaphores for the static-area task\n");
    return;
  }
  task.arguments = {.wait = &task.wait, .done = &task.done, .window = &task.window};
  task.task = SpawnStaticAreaQpTask(priority(), &task.arguments);
}

bool CHEVCController::TakeStaticAreaTaskMap() {
  if (!static_task_ || static_task_->handed < StaticAreaWindow::kFull) return false;
  StaticAreaTask& task = *static_task_;
  Print("IBDebug REFERENCE_LOWERDELTAQP SEND DOWN IB MAP\n");
  while (task.window.flags_ready.load(std::memory_order_acquire) == 0) os::Wait(task.done);
  StaticAreaState& area = enc_.static_area;
  std::ranges::copy(task.map, area.map.begin());
  area.low_qp_mb_count = task.window.state.flagged;
  return true;
}

}  // namespace cendro
