// The position system's use of motion samples: the gravity and rotation magnitudes that the
// calibrations judge stillness by, with their sums, squares and extremes for the frame, the mean
// gravity vector, and the motion counter that disables an estimate while the device moves.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"

namespace {
/// |g² − 1| beyond this counts as motion; the counter then holds for this many samples.
constexpr float kMotionThreshold = 0.15F;
constexpr uint32_t kMotionHold = 21;
}  // namespace

void CLensCtrlDrv::ApsMotionDataProcess(const sMotionDataMeta* motion) {
  if (motion == nullptr || motion->packType == 0) return;
  const float* g = motion->gravity;
  const float g2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
  MotionAccumulators& m = motionAccum;
  if (g2 > 0) {
    const float* r = motion->rotation;
    const float magnitude[2] = {std::sqrt(g2), std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2])};
    for (size_t k = 0; k < 2; ++k) {
      if (m.count == 0) {
        m.max[k] = magnitude[k];
        m.min[k] = magnitude[k];
      }
      m.sum[k] += magnitude[k];
      m.sumSq[k] += magnitude[k] * magnitude[k];
      m.max[k] = std::max(m.max[k], magnitude[k]);
      m.min[k] = std::min(m.min[k], magnitude[k]);
    }
    ++m.count;
    apsGravityMagnitude = magnitude[0];
    apsRotationMagnitude = magnitude[1];
  }
  if (std::fabs(g2 - 1.0F) > kMotionThreshold) {
    apsMotionCounter = kMotionHold;
  } else if (apsMotionCounter != 0) {
    --apsMotionCounter;
  }
  for (size_t k = 0; k < 3; ++k) m.gravitySum[k] += g[k];
  m.gravityZ = g[2];
  if (apsModel != nullptr) apsModel->SetGravity(g[2]);
}
