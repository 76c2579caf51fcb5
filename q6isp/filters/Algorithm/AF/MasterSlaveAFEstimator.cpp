// The master/slave focus estimator: a Kalman filter over (slope, offset) that updates one of them
// a measurement, and the offset's re-initialisation from a buffer of rejected measurements.
#include "q6isp/filters/Algorithm/AF/MasterSlaveAFEstimator.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr MasterSlaveAFEstimatorConfigParams kDefaults{
    .cfgReserved = 1,
    .modeSwitch = 1,
    .slopeNoiseFactor = 2.25e-6f,
    .baseNoise = 2.5e-5f,
    .slopeProcessNoise = 1.5e-6f,
    .offsetProcessNoise = 1e-7f,
    .slopeSwitchVar = 0.012f,
    .offsetSwitchVar = 2e-5f,
    .slopeVarMin = 1e-4f,
    .offsetVarMin = 2.25e-6f,
    .slopeVarMax = 0.02f,
    .offsetVarMax = 0.01f,
    .masterMin = 3.95f,
    .masterMax = 4.04f,
    .slaveMin = 6.55f,
    .slaveMax = 6.75f,
    .initialSlope = 2.72f,
    .initialOffset = -4.2f,
    .masterRef = 0.0f,
    .slaveRef = 0.0f,
    .innovationGate = 9.0f,
    .reinitWindow = 3,
    .reinitVarThreshold = 1e-4f,
    .reinitVarFactor = 2.0f,
    .reinitVarCap = MasterSlaveAFEstimator::kDefaultReinitVarCap,
};

/// The upper limit first, so that a lower limit above the upper one wins.
float Clamp(float value, float low, float high) { return std::max(std::min(value, high), low); }

}  // namespace

MasterSlaveAFEstimator::MasterSlaveAFEstimator() {
  ClearBuffer();
  buffer.flags = 0;  // Like the error flags, the buffer's only gain bits afterwards.
  buffer.enable = 0;
  buffer.clear = 1;
}

void MasterSlaveAFEstimator::ClearBuffer() {
  std::fill(std::begin(buffer.master), std::end(buffer.master), 0.0f);
  std::fill(std::begin(buffer.slave), std::end(buffer.slave), 0.0f);
  buffer.count = buffer.next = buffer.filled = 0;
  buffer.full = 0;
  buffer.mean = buffer.variance = 0.0f;
}

void MasterSlaveAFEstimator::UseWindow(uint32_t window, float slope) {
  buffer.window = window;
  buffer.slope = slope;
  buffer.enable = 1;
  buffer.inverseN = 1.0f / static_cast<float>(window);
  buffer.inverseNMinus1 = 1.0f / static_cast<float>(window - 1);
}

void MasterSlaveAFEstimator::setDefaultConfigParams() {
  config = kDefaults;
  UseWindow(kDefaults.reinitWindow, kDefaults.initialSlope);
  initial = {.slope = kDefaults.initialSlope,
             .offset = kDefaults.initialOffset,
             .slopeVariance = kDefaults.slopeVarMax,
             .offsetVariance = kDefaults.offsetVarMax};
  configValid = 1;
}

void MasterSlaveAFEstimator::setConfigParams(const MasterSlaveAFEstimatorConfigParams& given) {
  config = given;
  uint32_t window = given.reinitWindow;
  if (window > kWindowMax) {
    window = kWindowMax;
    buffer.flags |= kWindowTooLarge;
  } else if (window < kWindowMin) {
    window = kWindowMin;
    buffer.flags |= kWindowTooSmall;
  }
  UseWindow(window, given.initialSlope);
  initial = {.slope = given.initialSlope,
             .offset = given.initialOffset,
             .slopeVariance = given.slopeVarMax,
             .offsetVariance = given.offsetVarMax};
  configValid = 1;
}

void MasterSlaveAFEstimator::reset() {
  published.slope = initial.slope;
  published.offset = initial.offset;
  published.slopeVariance = initial.slopeVariance;
  published.offsetVariance = initial.offsetVariance;
  published.mode = 0;
  if (buffer.clear == 0) {
    ClearBuffer();
    buffer.clear = 1;
  }
  working.largestMaster = 0.0f;
  idle = 1;
}

MasterSlaveAFEstimator::Working MasterSlaveAFEstimator::Predict(float t) const {
  Working predicted = working;
  const float dt = t - working.time;
  predicted.line.slopeVariance = Clamp(working.line.slopeVariance + dt * config.slopeProcessNoise,
                                       config.slopeVarMin, config.slopeVarMax);
  predicted.line.offsetVariance =
      Clamp(working.line.offsetVariance + dt * config.offsetProcessNoise, config.offsetVarMin,
            config.offsetVarMax);
  return predicted;
}

void MasterSlaveAFEstimator::update(const MasterSlaveAFEstimatorInputs& inputs) {
  const float x = inputs.master, y = inputs.slave, t = inputs.time;
  if (configValid == 0) {
    published.errorFlags |= kNotConfigured;
    return;
  }
  idle = 0;
  working.updateCount++;
  // A working state taken over from the initial one is kept even when the pair is refused.
  if (working.time <= 0.0f) working.line = initial;
  Working predicted = working.time <= 0.0f ? working : Predict(t);

  if (x < config.masterMin || x > config.masterMax) {
    published.errorFlags |= kMasterOutOfRange;
    return;
  }
  if (y < config.slaveMin || y > config.slaveMax) {
    published.errorFlags |= kSlaveOutOfRange;
    return;
  }

  Line& line = predicted.line;
  const float dx = x - config.masterRef;
  const float r = config.baseNoise + line.slope * line.slope * config.slopeNoiseFactor;
  const float s = line.offsetVariance + r;
  const float e = (y - config.slaveRef) - (line.offset + line.slope * dx);
  const float nis = e * e / s;
  float slopeGain = 0.0f, offsetGain = 0.0f;
  if (published.mode == 0) {
    offsetGain = line.offsetVariance / s;
  } else {
    slopeGain = line.slopeVariance * dx / (line.slopeVariance * dx * dx + r);
  }
  published.innovation = e;
  published.innovationVariance = s;
  published.normalisedInnovation = nis;

  uint32_t status = kRejected;
  if (nis <= config.innovationGate) {
    predicted.largestMaster = std::max(predicted.largestMaster, x);
    if (published.mode == 0) {
      line.offset += offsetGain * e;
      line.offsetVariance =
          std::max(line.offsetVariance * (1.0f - offsetGain), config.offsetVarMin);
    } else {
      line.slope += slopeGain * e;
      line.slopeVariance =
          std::max(line.slopeVariance * (1.0f - dx * slopeGain), config.slopeVarMin);
    }
    if (buffer.clear == 0) {
      ClearBuffer();
      buffer.clear = 1;
    }
    predicted.time = t;
    working = predicted;
    status = kAccepted;
  } else if (x <= working.largestMaster) {
    status = Reinitialise(working, x, y, t);
  }

  published.status = status;
  SwitchMode();
  published.slopeGain = slopeGain;
  published.offsetGain = offsetGain;
  published.time = working.time;
  published.slope = working.line.slope;
  published.offset = working.line.offset;
  published.slopeVariance = working.line.slopeVariance;
  published.offsetVariance = working.line.offsetVariance;
}

uint32_t MasterSlaveAFEstimator::Reinitialise(Working& state, float x, float y, float t) {
  if (buffer.enable == 0) {
    buffer.flags |= kRejectedWhileDisabled;
    if (buffer.full == 0) return kRejected;
  } else {
    buffer.clear = 0;
    buffer.master[buffer.next] = x;
    buffer.slave[buffer.next] = y;
    buffer.next = (buffer.next + 1) % buffer.window;
    buffer.count++;
    buffer.filled = std::min(buffer.count, buffer.window);
    if (buffer.count == buffer.window) buffer.full = 1;
    if (buffer.full == 0) return kRejected;
  }
  if (buffer.filled == buffer.window) {
    float sum = 0.0f, sumSquares = 0.0f;
    for (uint32_t i = 0; i < buffer.window; ++i) {
      const float residual = buffer.slave[i] - buffer.slope * buffer.master[i];
      sum += residual;
      sumSquares += residual * residual;
    }
    const float n = static_cast<float>(buffer.window);
    buffer.mean = sum * buffer.inverseN;
    buffer.variance = buffer.inverseNMinus1 *
                      (buffer.mean * buffer.mean * n + sumSquares - 2.0f * buffer.mean * sum);
  } else {
    buffer.flags |= kPartialBuffer;
  }
  if (!(buffer.variance < config.reinitVarThreshold)) return kRejected;
  state.line.offset = buffer.mean;
  state.line.offsetVariance =
      std::min(buffer.variance * config.reinitVarFactor, config.reinitVarCap);
  state.time = t;
  if (buffer.clear == 0) {
    ClearBuffer();
    buffer.clear = 1;
  }
  return kOffsetReinitialised;
}

void MasterSlaveAFEstimator::SwitchMode() {
  if (config.modeSwitch == 1) {
    published.mode = 0;
  } else if (config.modeSwitch == 0) {
    if (published.mode == 0 && working.line.offsetVariance < config.offsetSwitchVar) {
      published.mode = 1;
    } else if (published.mode == 1 && working.line.slopeVariance < config.slopeSwitchVar) {
      published.mode = 0;
    }
  }
}
