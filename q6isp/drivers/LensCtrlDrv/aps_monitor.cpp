// The position system's stability monitor: during normal focusing it finds the steady state of
// each target step and estimates the offset between the Hall-sensor position and the drive from
// it, applies that offset gradually (or once a step), stops once the offset has settled twice,
// and falls back to the open loop when it never does. Positions and drives in µm.
#include <algorithm>
#include <cmath>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"

namespace {
constexpr uint32_t kStatusTimeout = 0x4;
constexpr uint32_t kStatusTimeoutMoving = 0xC;
constexpr uint32_t kStatusOffsetBeyondLimit = 0x20;

constexpr uint32_t kRangeFrom = 16;       ///< Sample of the step from which z's range is kept.
constexpr uint32_t kOvershootUntil = 32;  ///< Overshoot detection ends at this sample.
constexpr uint32_t kSteadyFrom = 25;      ///< Steady states are judged from this sample.
constexpr int32_t kLargeStep = 5120;      ///< 20 µm × 256: larger steps scale their overshoot.
constexpr float kScaledStep = 25600.0F;
constexpr float kDriveVarianceLimit = 2.0F;
constexpr float kZVarianceLimit = 4.0F;
constexpr float kPerStepThreshold = 15.0F;
constexpr uint32_t kStopCheckEvery = 200;
constexpr float kFirstStopLimit = 5.0F;
constexpr float kLaterStopLimit = 2.0F;
constexpr float kGainAfterStop = 0.01F;
constexpr float kInitialGain = 0.05F;

/// One value into an 8-sample ring: its mean and variance.
void Push(float (&values)[8], float (&squares)[8], float& sum, float& sumSq, float& mean,
          float& variance, uint32_t n, float value) {
  const size_t slot = n % 8;
  sum += value - values[slot];
  sumSq += value * value - squares[slot];
  values[slot] = value;
  squares[slot] = value * value;
  mean = sum / 8;
  variance = (8 * sumSq - sum * sum) / 56;
}
}  // namespace

void CLensCtrlDrv::ApsResetMonitor() {
  monitor = {};
  monitor.gain = kInitialGain;
}

void CLensCtrlDrv::ApsUpdateStabilityMonitor(int32_t target, int32_t z, int32_t drive, int valid) {
  ApsStabilityState& m = monitor;
  const float zt = static_cast<float>(target) / 256;
  const float zu = static_cast<float>(z) / 256;
  const float du = static_cast<float>(drive) / 256;
  if (offsetEstEnable == 0) {
    if (monitorVerbose != 0) {
      InfoPrint(
          "ch%d SM: d: zt: %.2f, z: %.2f, zG=%.2f, SS=%.2f, R= %.2f, gSS=%.2f, gR= %.2f, "
          "ofs= %.2f, Ov= %.2f, pOv= %.2f,m=%.2f\n",
          static_cast<int>(channel), static_cast<double>(zt), static_cast<double>(zu),
          static_cast<double>(du), static_cast<double>(m.zMean), static_cast<double>(m.zVariance),
          static_cast<double>(m.driveMean), static_cast<double>(m.driveVariance),
          static_cast<double>(m.accumulated), static_cast<double>(m.overshoot),
          static_cast<double>(m.overshootPeak), static_cast<double>(apsMotionCounter));
    }
    return;
  }
  if (target != m.lastTarget) ApsMonitorNewStep(target, zu);
  const uint32_t n = m.stepSample;
  Push(m.z, m.zSquare, m.zSum, m.zSumSq, m.zMean, m.zVariance, n, zu);
  Push(m.drive, m.driveSquare, m.driveSum, m.driveSumSq, m.driveMean, m.driveVariance, n, du);
  if (n == kRangeFrom) m.zMin = m.zMax = zu;
  if (n >= kRangeFrom) {
    m.zMin = std::min(m.zMin, zu);
    m.zMax = std::max(m.zMax, zu);
  }
  if (n < kOvershootUntil && m.overshootValid != 0) {
    if (apsMotionCounter > 1) {
      m.overshootValid = 0;
      InfoPrint("ch %d OVERSHOOT DETECTION DSIABLED FOR THIS STEP\n", static_cast<int>(channel));
    } else {
      // The peak beyond the target in the step's direction.
      const float beyond = m.stepSize > 0 ? zu - zt : zt - zu;
      if (beyond > m.overshootPeak) m.overshootPeak = beyond;
      m.overshoot = std::abs(m.stepSize) > kLargeStep
                        ? m.overshootPeak * kScaledStep / std::fabs(static_cast<float>(m.stepSize))
                        : m.overshootPeak;
    }
  } else if (n == kOvershootUntil) {
    InfoPrint("ch %d OVERSHOOT DETECTION STOPPPED FOR THIS STEP\n", static_cast<int>(channel));
  }
  if (n >= kSteadyFrom) ApsMonitorSteadyState(valid);
  ++m.stepSample;
}

/// A new target starts a new step; in per-step mode the last step's offset is applied first.
void CLensCtrlDrv::ApsMonitorNewStep(int32_t target, float z) {
  ApsStabilityState& m = monitor;
  if (m.perStep != 0 && m.stepOffsetCount != 0) {
    m.steadyOffset = m.stepOffsetMean;
    APSEstimateOffset(1);
  }
  const int32_t last = m.lastTarget;
  const ApsStabilityState kept = m;
  m = {};
  m.perStep = kept.perStep;
  m.gain = kept.gain;
  m.accumulated = kept.accumulated;
  m.reference = kept.reference;
  m.largestChange = kept.largestChange;
  m.applied = kept.applied;
  m.validSamples = kept.validSamples;
  m.stops = kept.stops;
  m.stepSize = target - last;
  m.lastTarget = target;
  // The peak starts at the current position, as its distance beyond the target.
  const float zt = static_cast<float>(target) / 256;
  m.overshootPeak = m.stepSize > 0 ? z - zt : zt - z;
  m.overshootValid = 1;
}

void CLensCtrlDrv::ApsMonitorSteadyState(int valid) {
  ApsStabilityState& m = monitor;
  const bool moving = apsMotionCounter > 1;
  if (moving || m.driveVariance >= kDriveVarianceLimit || m.zVariance >= kZVarianceLimit) {
    m.steadyValid = 0;
    if (monitorVerbose != 0) {
      InfoPrint("ch %d SS DSIABLED DUE TO MOTION %d &  z - RMS %d Bz - RMS: %d\n",
                static_cast<int>(channel), static_cast<int>(apsMotionCounter),
                static_cast<int>(m.zVariance), static_cast<int>(m.driveVariance));
    }
  } else {
    m.steadyValid = 1;
    m.steadyOffset = m.driveMean - m.zMean;
  }
  if (m.steadyValid != 0 && valid > 0) {
    if (monitorVerbose != 0) {
      InfoPrint("ch %d SS VALID OFFSET %f GCOLValid %d\n", static_cast<int>(channel),
                static_cast<double>(m.steadyOffset), valid);
    }
    if (m.perStep != 0) {
      ++m.stepOffsetCount;
      m.stepOffsetMean +=
          (m.steadyOffset - m.stepOffsetMean) / static_cast<float>(m.stepOffsetCount);
    } else {
      APSEstimateOffset(valid);
    }
    ++m.validSamples;
  } else if (monitorVerbose != 0) {
    InfoPrint("ch %d Estimate skipped: mot: %d,  valid %d, tmp %f\n", static_cast<int>(channel),
              static_cast<int>(apsMotionCounter), valid, static_cast<double>(apsTemperature));
  }
  if (m.perStep == 0) ApsMonitorStopDetector();
  ApsMonitorTimeout();
}

/// Gradual mode: every 200 applied offsets, a small enough change of the accumulated offset
/// counts as a stop; the second stop ends the calibration.
void CLensCtrlDrv::ApsMonitorStopDetector() {
  ApsStabilityState& m = monitor;
  if (m.applied < kStopCheckEvery || apsMotionCounter != 0) return;
  const float limit = m.stops == 0 ? kFirstStopLimit : kLaterStopLimit;
  if (m.largestChange < limit) {
    ++m.stops;
    if (m.stops == 1) m.gain = kGainAfterStop;
    if (monitorVerbose != 0) {
      InfoPrint("ch %d STOPPED STOPPED (TIME %d) %d\n", static_cast<int>(channel),
                static_cast<int>(m.validSamples), static_cast<int>(m.stops));
    }
    if (m.stops >= 2) {
      offsetEstEnable = 0;
      offsetModeSwitchEnable = 0;
      apsModeSwitched = 0;
      apsStatusFlags = 0;
      endStopDone = 1;
      stabilityMonitorEnable = 0;
    }
  }
  m.applied = 0;
  m.largestChange = 0;
  m.reference = m.accumulated;
}

void CLensCtrlDrv::ApsMonitorTimeout() {
  ApsStabilityState& m = monitor;
  if (m.validSamples < offsetEstTimeout || offsetEstEnable == 0 || m.stops != 0) return;
  offsetEstEnable = 0;
  apsStatusFlags |= apsMotionCounter > 2 ? kStatusTimeoutMoving : kStatusTimeout;
  if (monitorVerbose != 0) {
    InfoPrint("ch %d OFFSETTIMEOUT (wrt MI) %f\n", static_cast<int>(channel),
              static_cast<double>(m.accumulated));
  }
  if (offsetModeSwitchEnable != 0) APSDoModeSwitch(false);
}

void CLensCtrlDrv::APSEstimateOffset(int valid) {
  ApsStabilityState& m = monitor;
  if (valid <= 0) return;
  const float threshold = m.perStep != 0 ? kPerStepThreshold : 0.0F;
  if (!(std::fabs(m.steadyOffset) > threshold)) return;
  if (!(m.stops == 0 || (m.stops == 1 && valid == 1))) return;
  if (m.perStep != 0) m.gain = 1.0F;
  ++m.applied;
  m.accumulated += m.steadyOffset * m.gain;
  if (afDevice != nullptr) {
    afDevice->ApsSetZOffsetEst(-m.accumulated);
    afDevice->ZOffsetEstEnableSet(offsetModeSwitchEnable != 0);
    float offset[3] = {0, 0, 0};
    afDevice->ApsGetZOffsetEst(&offset[0], &offset[1], &offset[2]);
    if (offsetModeSwitchEnable != 0 && std::fabs(offset[0]) > offsetLimit) {
      apsStatusFlags |= kStatusOffsetBeyondLimit;
      APSDoModeSwitch(false);
      ApsFillStartupStats();
    }
  }
  if (m.perStep == 0)
    m.largestChange = std::max(m.largestChange, std::fabs(m.accumulated - m.reference));
  if (monitorVerbose != 0) {
    InfoPrint("ch %d SM2: Offset applied %f #########\n", static_cast<int>(channel),
              static_cast<double>(m.accumulated));
  }
}
