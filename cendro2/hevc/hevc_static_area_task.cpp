// The static-area task of an HEVC client whose static-area selection runs on the task's path: INIT
// starts it, the data collection after each sampled pipe run hands it the frame's CBP0 flags, and
// the micro-processors' configuration takes the map of each full window from it.
//
// A window is the start sample of a period and the samples after it; the controller counts what it
// handed to the task, so it waits for the task only when the task has a full window to finish.
#include "cendro2/hevc/CHEVCController.h"
#include "vrn/core/CLogger.h"

namespace cendro {

void CHEVCController::StartStaticAreaTask() { StartStaticAreas(StaticGrid()); }

bool CHEVCController::TakeStaticAreaMap() {
  uint32_t flagged = 0;
  if (!TakeStaticAreaTaskMap(flagged)) return false;
  Print("IBDebug REFERENCE_LOWERDELTAQP SEND DOWN IB MAP\n");
  enc_.static_area.low_qp_mb_count = flagged;
  return true;
}

}  // namespace cendro
