// The master/slave focus estimator: on a dual camera the slave's focus value follows the master's
// by a line, slave = slope * (master - masterRef) + offset + slaveRef. A Kalman filter learns slope
// and offset from pairs measured while both cameras are in focus, one parameter a measurement; it
// gates outliers by their normalised innovation, lets the uncertainty grow with time (seconds), and
// re-initialises the offset from a small buffer of rejected pairs once they agree among themselves.
// The error flags only ever gain bits.
#pragma once

#include <cstdint>

#include "q6isp/filters/Algorithm/AF/MasterSlaveAFEstimatorConfigParams.h"

struct MasterSlaveAFEstimatorInputs {
  float master;
  float slave;
  float time;  ///< Seconds.
};
static_assert(sizeof(MasterSlaveAFEstimatorInputs) == 12);

class MasterSlaveAFEstimator {
 public:
  /// Measurement status.
  static constexpr uint32_t kAccepted = 0, kRejected = 3, kOffsetReinitialised = 4;
  /// Error flags.
  static constexpr uint32_t kNotConfigured = 0x10, kMasterOutOfRange = 0x20,
                            kSlaveOutOfRange = 0x40;
  /// Buffer flags.
  static constexpr uint32_t kWindowTooLarge = 1, kWindowTooSmall = 2, kRejectedWhileDisabled = 4,
                            kPartialBuffer = 8;
  static constexpr uint32_t kWindowMin = 3, kWindowMax = 5;
  /// Chosen where the defaults give none: the offset variance's upper limit.
  static constexpr float kDefaultReinitVarCap = 0.01f;

  MasterSlaveAFEstimator();

  void reset();
  void setDefaultConfigParams();
  void setConfigParams(const MasterSlaveAFEstimatorConfigParams& config);
  void update(const MasterSlaveAFEstimatorInputs& inputs);

  float SlopeGet() const { return published.slope; }
  float OffsetGet() const { return published.offset; }
  float SlopeVarianceGet() const { return published.slopeVariance; }
  float OffsetVarianceGet() const { return published.offsetVariance; }
  uint32_t StatusGet() const { return published.status; }
  uint32_t ErrorFlagsGet() const { return published.errorFlags; }
  uint32_t BufferFlagsGet() const { return buffer.flags; }
  uint32_t ModeGet() const { return published.mode; }
  bool IdleGet() const { return idle != 0; }

 private:
  struct Line {
    float slope;
    float offset;
    float slopeVariance;
    float offsetVariance;
  };
  struct Published {
    float slope, offset, slopeVariance, offsetVariance;
    float slopeGain, offsetGain;
    uint32_t mode;  ///< 0 offset, 1 slope.
    float innovation, innovationVariance, normalisedInnovation;
    float time;
    uint32_t status;
    uint32_t errorFlags;
  };
  struct ReinitBuffer {
    uint8_t full;
    float mean, variance;
    uint32_t flags;
    uint32_t window;  ///< N.
    float slope;
    float master[kWindowMax], slave[kWindowMax];
    uint32_t count, next, filled;
    uint8_t enable;
    uint8_t clear;  ///< 1 when the buffer is known empty.
    float inverseN, inverseNMinus1;
  };
  struct Working {
    Line line;
    float time;
    float largestMaster;
    uint32_t updateCount;
  };

  void UseWindow(uint32_t window, float slope);
  void ClearBuffer();
  /// Step 3: the working state at time t, its variances grown since the last accepted pair.
  Working Predict(float t) const;
  /// Step 7: a rejected pair joins the buffer; answers the status.
  uint32_t Reinitialise(Working& predicted, float x, float y, float t);
  void SwitchMode();

  Published published{};
  MasterSlaveAFEstimatorConfigParams config{};
  Line initial{};
  ReinitBuffer buffer{};
  uint8_t configValid = 0;
  uint8_t idle = 1;
  Working working{};
};
