// The AI camera's small choices, for the harness: the networks' batch size and the detection
// frame of a full frame.
//   acbatch (mask, count)  the batch size chosen for `count` crops with `mask`
//   acdetf (w, h)          the detection frame of a w x h frame, width << 16 | height
#include <array>

#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

uint64_t Batch(uint64_t mask, uint64_t count, uint64_t) {
  return CAICamProcDervo2::Resource::BatchSize(static_cast<uint16_t>(mask),
                                               static_cast<uint32_t>(count));
}

uint64_t DetectionFrame(uint64_t width, uint64_t height, uint64_t) {
  const AcImageSize frame =
      AcFrameInput::DetectionFrame(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return uint64_t{frame.width} << 16 | frame.height;
}

constexpr std::array<DrvStep, 2> kRows{{
    {"acbatch", Batch},
    {"acdetf", DetectionFrame},
}};

}  // namespace

DRV_STEPS(ac_calc, kRows);
