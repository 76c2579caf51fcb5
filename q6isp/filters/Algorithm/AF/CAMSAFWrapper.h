// The framework object through which the dual-camera capture wrapper owns and drives one
// master/slave focus estimator: configured from the sensor's tuning (or the defaults), fed with
// pairs of focus values, read for slope, offset, offset variance and the last status.
#pragma once

#include <cstdint>

#include "q6isp/filters/Algorithm/AF/MasterSlaveAFEstimator.h"
#include "vrn/core/CObject.h"

class CAMSAFWrapper : public CObject {
 public:
  CAMSAFWrapper(const char* name, CObject* parent);
  ~CAMSAFWrapper() override;

  /// Null selects the estimator's defaults; then the estimator restarts from its initial line.
  void Initialize(const MasterSlaveAFEstimatorConfigParams* config);
  /// Focus values as floating point (the capture wrapper converts its 16.16 values); seconds.
  void Update(float master, float slave, float time);

  float GetSlope() const { return estimator.SlopeGet(); }
  float GetOffset() const { return estimator.OffsetGet(); }
  float GetOffsetCovariance() const { return estimator.OffsetVarianceGet(); }
  uint32_t GetMeasurementStatus() const { return estimator.StatusGet(); }
  const MasterSlaveAFEstimator& EstimatorGet() const { return estimator; }

 private:
  MasterSlaveAFEstimator estimator;
};
