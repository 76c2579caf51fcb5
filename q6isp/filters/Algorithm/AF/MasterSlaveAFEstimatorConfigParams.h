// The settings of the master/slave focus estimator, which fits the slave camera's focus position
// as a line over the master's. A sensor's tuning may give them; its defaults are the estimator's.
#pragma once

#include <cstddef>
#include <cstdint>

struct MasterSlaveAFEstimatorConfigParams {
  uint32_t cfgReserved;
  uint32_t modeSwitch;  ///< 1: only the offset is estimated; 0: by the switch variances.
  float slopeNoiseFactor;
  float baseNoise;
  float slopeProcessNoise;   ///< A second.
  float offsetProcessNoise;  ///< A second.
  float slopeSwitchVar;
  float offsetSwitchVar;
  float slopeVarMin;
  float offsetVarMin;
  float slopeVarMax;
  float offsetVarMax;
  float masterMin;
  float masterMax;
  float slaveMin;
  float slaveMax;
  float initialSlope;
  float initialOffset;
  float masterRef;
  float slaveRef;
  float innovationGate;
  uint32_t reinitWindow;  ///< 3-5 measurements.
  float reinitVarThreshold;
  float reinitVarFactor;
  float reinitVarCap;
};
static_assert(sizeof(MasterSlaveAFEstimatorConfigParams) == 100 &&
              offsetof(MasterSlaveAFEstimatorConfigParams, masterMin) == 48 &&
              offsetof(MasterSlaveAFEstimatorConfigParams, innovationGate) == 80 &&
              offsetof(MasterSlaveAFEstimatorConfigParams, reinitWindow) == 84 &&
              offsetof(MasterSlaveAFEstimatorConfigParams, reinitVarCap) == 96);
