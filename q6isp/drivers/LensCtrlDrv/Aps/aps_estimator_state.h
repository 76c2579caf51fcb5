// The running state of the position system's start-up end-stop search and its offset estimator:
// the sample rings with their running sums, and the counters. A reset zeroes it all and restores
// the search's starting values; the settings that steer it live with the driver's settings.
#pragma once

#include <cstddef>
#include <cstdint>

/// A ring of the last kSamples values with the running sum of the values and of their squares.
struct sApsSampleRing {
  static constexpr size_t kSamples = 24;
  float value[kSamples];
  float square[kSamples];
  float sum;
  float sumOfSquares;
  float mean;
  float variance;
};

struct sApsEstimatorState {
  sApsSampleRing z;         ///< µm.
  sApsSampleRing gravity;   ///< g.
  sApsSampleRing rotation;  ///< rad/s.
  uint32_t sample;          ///< n.
  uint32_t firstCommandSample;
  uint8_t firstCommandSent;
  int16_t firstCommand;
  int16_t endStopEstimate;
  float windowLow, windowHigh;  ///< The estimate ± 10.
  float command;
  float bestVariance;  ///< 1000.0 after a reset.
  float bestMean;
  float gravityMagnitudeMax;  ///< 1.0 after a reset.
  float gravityZMax;
  float gravityZMin;
};
