// The slave lens's focus from the master's.
#include "q6isp/filters/IC/Q8/focus_matching.h"

#include <cmath>

#include "base/arithmetic.h"

namespace q6isp::ic {
namespace {

// Carries a master lens position through the estimator's line to a slave target and two bounds.
// SlaveFocusPredict goes from lens to optical units and SlavePosition goes back, once for each of
// the three results; no state is kept between calls.
constexpr float kEstimatorScale = 65536.0F;

/// The slave's position for `predicted` on the estimator's scale, back at its own temperature.
int32_t SlavePosition(CSyncFocusLens& slave, float predicted, float temperature) {
  const int position =
      slave.PositionFromOpticalGet(base::SaturateCast<int32_t>(predicted * kEstimatorScale));
  return base::RoundHalfAwayFromZero<int32_t>(slave.CorrectFrom25(position, temperature));
}

}  // namespace

uint32_t InverseObjectDistance(int32_t distance) {
  // The fraction of the 24.8 distance is dropped first: 2,560 and 2,815 both count as 10 and give
  // 1,677,721.
  return static_cast<uint32_t>(base::DivideOrZero(int64_t{1} << 24, int64_t{distance / 256}));
}

float EstimateSpread(float offsetCovariance) {
  // A NaN covariance also fails the comparison and gives 0.
  return offsetCovariance > 0.0F ? std::sqrt(offsetCovariance) : 0.0F;
}

sFocusPrediction SlaveFocusPredict(CSyncFocusLens& master, CSyncFocusLens& slave, int32_t position,
                                   float masterTemperature, float slaveTemperature,
                                   const sFocusEstimate& estimate) {
  const int32_t at25 =
      base::RoundHalfAwayFromZero<int32_t>(master.CorrectTo25(position, masterTemperature));
  const auto optical = static_cast<float>(master.OpticalPositionGet(at25));
  // With optical 131,072, slope 0.5 and offset 1.0 this is 1.0 + 0.5 × 2 = 2.0.
  const float predicted = estimate.offset + estimate.slope * optical / kEstimatorScale;
  const float spread = 2.0F * EstimateSpread(estimate.offsetCovariance);
  return {SlavePosition(slave, predicted, slaveTemperature),
          SlavePosition(slave, predicted + spread, slaveTemperature),
          SlavePosition(slave, predicted - spread, slaveTemperature)};
}

}  // namespace q6isp::ic
