// The engine's frame pass. With `bypass` the local curves and the mean are the identity, the
// global table is its inputs and the RGB curve their BT.709 (or HLG) encoding, at unit gains.
//
// The measured pass (the display, scene, highlight and flare models, tone allocation and the RGB
// curve built from them) is not part of this engine yet: such a frame leaves its tables invalid.
#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"

namespace q6isp {

int32_t CLTMComputeLTM52::Init() { return 0; }

void CLTMComputeLTM52::calculateSpatialLTC(const sLtmComputeInput* /*input*/,
                                           const sLtmComputeMeta* meta, sLtmComputeOutput* output) {
  if (meta->bypass != 0) {
    WriteIdentity(*meta, *output);
    return;
  }
}

}  // namespace q6isp
