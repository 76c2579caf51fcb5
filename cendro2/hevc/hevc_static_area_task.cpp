// The static-area task of an HEVC client whose static-area selection runs on the task's path: INIT
// starts it, the data collection after each sampled pipe run hands it the frame's CBP0 flags, and
// the micro-processors' configuration takes the map of each full window from it.
//
// A window is the start sample of a period and the samples after it; the controller counts what it
// handed to the task, so it waits for the task only when the task has a full window to finish.
#include <algorithm>

#include "cendro2/hevc/CHEVCController.h"
#include "vrn/core/CLogger.h"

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
  if (!static_task_) static_task_ = std::make_unique<StaticAreaTaskClient>();
  static_task_->Start(priority(), StaticGrid(), *cbp0_storage_);
}

bool CHEVCController::TakeStaticAreaTaskMap() {
  if (!static_task_) return false;
  StaticAreaState& area = enc_.static_area;
  uint32_t flagged = 0;
  if (!static_task_->TakeMap(area.map, flagged)) return false;
  Print("IBDebug REFERENCE_LOWERDELTAQP SEND DOWN IB MAP\n");
  area.low_qp_mb_count = flagged;
  return true;
}

}  // namespace cendro
