// How a synchronised slave lens is steered from its master's: the master's position, corrected to
// 25 °C and turned into an optical focus position, runs through the master/slave focus
// estimator's line; the slave's focus target and its bounds at two standard deviations of the
// estimator's offset come back through the slave lens's own calibration and temperature.
//
// Units: lens positions and distances 24.8; the estimator's line maps optical positions / 65,536.
#pragma once

#include <cstdint>

namespace q6isp::ic {

/// What the prediction reads of one lens.
class CSyncFocusLens {
 public:
  virtual int OpticalPositionGet(int position) = 0;
  virtual int PositionFromOpticalGet(int optical) = 0;
  virtual float CorrectTo25(double value, double temperature) const = 0;
  virtual float CorrectFrom25(double value, double temperature) const = 0;

 protected:
  ~CSyncFocusLens() = default;
};

/// The estimator's line.
struct sFocusEstimate {
  float slope = 0.0F;
  float offset = 0.0F;
  float offsetCovariance = 0.0F;
};

/// The slave's focus target and bounds.
struct sFocusPrediction {
  int32_t target = 0;
  int32_t upper = 0;
  int32_t lower = 0;
};

/// 2^24 / (distance / 256): the inverse object distance; 0 for a distance below 256.
uint32_t InverseObjectDistance(int32_t distance);

/// The estimator's spread, sqrt of the offset covariance; a negative covariance counts as 0.
float EstimateSpread(float offsetCovariance);

/// The slave's target and bounds for the master lens at `position`, each lens at its own
/// temperature.
sFocusPrediction SlaveFocusPredict(CSyncFocusLens& master, CSyncFocusLens& slave, int32_t position,
                                   float masterTemperature, float slaveTemperature,
                                   const sFocusEstimate& estimate);

}  // namespace q6isp::ic
