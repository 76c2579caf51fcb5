// The position system's start-up calibrations, run one sample at a time inside the loop: the Hall
// saturation check, and the end-stop search that drives the lens slowly onto its mechanical stop
// and takes the stop as the position's offset. Either failure falls back to the open loop (run
// mode 6) through APSDoModeSwitch. Also the module's recalibration record and its application.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"

namespace {
constexpr char kLogSource[] = "CLensCtrlDrv";

// apsStatusFlags bits.
constexpr uint32_t kStatusSaturated = 0x200;
constexpr uint32_t kStatusHardSaturated = 0x202;
constexpr uint32_t kStatusTimeout = 0x4;
constexpr uint32_t kStatusTimeoutMoving = 0xC;
constexpr uint32_t kStatusOffsetBeyondLimit = 0x20;

/// Beyond this a Hall reading is hard saturation.
constexpr int16_t kHardLimit = 2045;
/// The saturation check skips its first samples.
constexpr uint32_t kSaturationSkipped = 2;

// The end-stop search.
constexpr float kWindowHalfWidth = 10.0F;
constexpr float kFineStep = 0.5F;
constexpr float kDriveLimit = 1022.0F;
constexpr uint32_t kDetectAfterSettle = 72;
constexpr uint32_t kDetectFrom = 148;  ///< The stop counts as found past this sample.
constexpr float kStillGravityMean = 2.0F;
constexpr float kStillGravityMax = 2.5F;
constexpr uint32_t kArcKeptFirstSend = 1;
constexpr uint32_t kFirstCommandAfter = 4;  ///< Without ARC kept: sent once valid past this.

/// One value into a ring with its running sums; its mean and its variance over the ring.
void Push(sApsSampleRing& ring, uint32_t n, float value) {
  const size_t slot = n % sApsSampleRing::kSamples;
  ring.sum += value - ring.value[slot];
  ring.sumOfSquares += value * value - ring.square[slot];
  ring.value[slot] = value;
  ring.square[slot] = value * value;
  constexpr float kN = sApsSampleRing::kSamples;
  ring.mean = ring.sum / kN;
  ring.variance = (kN * ring.sumOfSquares - ring.sum * ring.sum) / (kN * (kN - 1));
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t LittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
}  // namespace

void CLensCtrlDrv::ApsResetSaturation() {
  saturation = {};
  saturation.length = 100;
}

void CLensCtrlDrv::ApsSaturationCheck(int16_t e, int16_t w) {
  ApsSaturationState& s = saturation;
  saturationCheckRunning = 1;
  if (s.sample < kSaturationSkipped) {
    ++s.sample;
    return;
  }
  if (s.sample == kSaturationSkipped) {
    s.minW = s.maxW = w;
    s.minE = s.maxE = e;
  }
  if (s.sample < s.length) {
    s.minW = std::min(s.minW, w);
    s.maxW = std::max(s.maxW, w);
    s.minE = std::min(s.minE, e);
    s.maxE = std::max(s.maxE, e);
    if (saturationVerbose != 0) {
      InfoPrint("%s: ch%d #%d: apse %d, lim: [%d, %d], apsw%d lim:  [%d, %d]\n", NameGet(),
                static_cast<int>(channel), static_cast<int>(s.sample), e, hallLow, hallHigh, w,
                hallLow, hallHigh);
    }
    ++s.sample;
    return;
  }
  saturationCheckDone = 1;
  saturationCheckRequest = 0;
  saturationCheckRunning = 0;
  s.sample = 0;
  s.largestW = static_cast<int16_t>(std::max(std::abs(s.minW), std::abs(s.maxW)));
  s.largestE = static_cast<int16_t>(std::max(std::abs(s.minE), std::abs(s.maxE)));
  s.largest = std::max(s.largestW, s.largestE);
  // A sensor that did not move during the check counts as saturated too.
  const bool saturated = s.minW < hallLow || s.maxW > hallHigh || s.minE < hallLow ||
                         s.maxE > hallHigh || s.minW == s.maxW || s.minE == s.maxE;
  if (!saturated) {
    s.sample = 1;
    return;
  }
  apsStatusFlags |= kStatusSaturated;
  if (s.largest > kHardLimit) {
    apsStatusFlags |= kStatusHardSaturated;
    s.hardSaturation = 1;
  }
  if (saturationVerbose != 0) {
    InfoPrint("%s: ch%d #%d: sensors saturated E(%d, %d), W(%d,%d) <-> [%d, %d]\n", NameGet(),
              static_cast<int>(channel), static_cast<int>(s.length), s.minE, s.maxE, s.minW, s.maxW,
              hallLow, hallHigh);
  }
  APSDoModeSwitch(false);
  ApsFillStartupStats();
}

void CLensCtrlDrv::ApsEndStopCalibration(int32_t ze) {
  sApsEstimatorState& s = estimator;
  const uint32_t n = s.sample;
  endStopRunning = 1;
  Push(s.z, n, static_cast<float>(ze) / 256.0F);
  Push(s.gravity, n, apsGravityMagnitude);
  Push(s.rotation, n, apsRotationMagnitude);
  s.gravityMagnitudeMax = std::max(s.gravityMagnitudeMax, apsGravityMagnitude);
  if (n == 0) {
    s.gravityZMax = s.gravityZMin = motionAccum.gravityZ;
  }
  s.gravityZMax = std::max(s.gravityZMax, motionAccum.gravityZ);
  s.gravityZMin = std::min(s.gravityZMin, motionAccum.gravityZ);
  if (saturationVerbose != 0) {
    InfoPrint(
        "%s: ch%d #%d: going down slowly Bz %d, ze_SS %.2f, ze_RMS %.2f zdata %.2f Mavg "
        "%.2f, max %.2f\n",
        NameGet(), static_cast<int>(channel), static_cast<int>(n), static_cast<int>(s.command),
        static_cast<double>(s.z.mean), static_cast<double>(s.z.variance),
        static_cast<double>(ze) / 256, static_cast<double>(s.gravity.mean),
        static_cast<double>(s.gravityMagnitudeMax));
  }
  if (n <= endStopFirstCommandStep && s.firstCommandSent == 0) {
    ApsEndStopFirstCommand(n);
  } else if (s.firstCommandSent != 0 && n >= s.firstCommandSample + endStopSettleSteps) {
    // Descent: whole steps outside the window around the estimate, half codes inside it.
    const bool inside = s.command >= s.windowLow && s.command <= s.windowHigh;
    s.command += static_cast<float>(endStopDirection) * (inside ? kFineStep : endStopDriveStep);
    const float drive = std::clamp(s.command, -kDriveLimit, kDriveLimit);
    afDevice->ApsSetRawActuatorValue(base::SaturateCast<short>(drive));
    const bool still = s.z.variance < endStopRmsThreshold && s.gravity.mean < kStillGravityMean &&
                       s.gravityMagnitudeMax < kStillGravityMax;
    if (n > s.firstCommandSample + endStopSettleSteps + kDetectAfterSettle && still) {
      if (s.z.variance < s.bestVariance) {
        s.bestVariance = s.z.variance;
        s.bestMean = s.z.mean;
      }
      if (n > kDetectFrom) {
        ApsEndStopDetected(n);
        s.sample = n + 1;
        return;
      }
    }
  }
  if (n == endStopTimeoutSteps && endStopRequest != 0) {
    apsStatusFlags |= kStatusTimeout;
    if (s.gravity.mean > kStillGravityMean || s.gravityMagnitudeMax > kStillGravityMax) {
      apsStatusFlags |= kStatusTimeoutMoving;
    }
    VRN_ERROR("%s: ch%d #%d: endstop timeout: Bz %d, ze_SS %f. ze_RMS %f\n", NameGet(),
              static_cast<int>(channel), static_cast<int>(n), static_cast<int>(s.command),
              static_cast<double>(s.z.mean), static_cast<double>(s.z.variance));
    APSDoModeSwitch(false);
    ApsFillStartupStats();
  }
  s.sample = n + 1;
}

/// The first drive near the stop, as the actuator proposes it, sent once it is valid.
void CLensCtrlDrv::ApsEndStopFirstCommand(uint32_t n) {
  sApsEstimatorState& s = estimator;
  if (n == 0) {
    afDevice->EnableAFRingingControlSet(0);
    if (arcKept == 0) {
      afDevice->ARCOnOff(true);
      InfoPrint("%s: ch%d #%d: ARC turned ON\n", NameGet(), static_cast<int>(channel), 0);
    }
  }
  short proposal = 0;
  short estimate = 0;
  const bool valid =
      afDevice->ApsGetBzNearEndStop(&proposal, &estimate, n == endStopFirstCommandStep) != 0;
  s.endStopEstimate = estimate;
  s.windowLow = static_cast<float>(estimate) - kWindowHalfWidth;
  s.windowHigh = static_cast<float>(estimate) + kWindowHalfWidth;
  InfoPrint("%s: ch%d #%d: got first command %d (ES %d), valid: %d\n", NameGet(),
            static_cast<int>(channel), static_cast<int>(n), proposal, estimate, valid ? 1 : 0);
  const bool last = n == endStopFirstCommandStep;
  bool send = false;
  bool sent = false;
  if (arcKept == 0) {
    send = (valid && n > kFirstCommandAfter) || last;
    sent = send;
  } else {
    send = n == kArcKeptFirstSend || proposal != s.firstCommand;
    sent = valid || last;
    if (send) {
      InfoPrint("%s: ch%d #%d: sent command %d \n", NameGet(), static_cast<int>(channel),
                static_cast<int>(n), proposal);
    }
  }
  if (send) {
    s.firstCommand = proposal;
    s.command = proposal;
    afDevice->ApsSetRawActuatorValue(proposal);
  }
  if (sent) {
    s.firstCommandSent = 1;
    s.firstCommandSample = n;
    InfoPrint("%s: ch%d #%d: sent first command %d\n", NameGet(), static_cast<int>(channel),
              static_cast<int>(n), s.firstCommand);
  }
}

/// The stop is found: its mean position becomes the bottom-stop offset, and the actuator's
/// offset estimate decides between closed loop and the fall-back.
void CLensCtrlDrv::ApsEndStopDetected(uint32_t n) {
  sApsEstimatorState& s = estimator;
  endStopRequest = 0;
  endStopRunning = 0;
  endStopDone = 1;
  if (arcKept == 0) {
    afDevice->ARCOnOff(false);
    InfoPrint("%s: ch%d #%d: ARC turned OFF\n", NameGet(), static_cast<int>(channel),
              static_cast<int>(n));
  }
  afDevice->ApsSetZOffsetBottomStop(s.bestMean);
  InfoPrint("%s: ch%d #%d: endstop detected Bz %d, ze_SS %f. ze_RMS %f\n", NameGet(),
            static_cast<int>(channel), static_cast<int>(n), static_cast<int>(s.command),
            static_cast<double>(s.bestMean), static_cast<double>(s.bestVariance));
  float offset[3] = {0, 0, 0};
  afDevice->ApsGetZOffsetEst(&offset[0], &offset[1], &offset[2]);
  if (std::fabs(offset[0]) <= offsetLimit) {
    apsModeSwitched = 0;
    apsStatusFlags = 0;
  } else {
    apsStatusFlags |= kStatusOffsetBeyondLimit;
    APSDoModeSwitch(false);
  }
  ApsFillStartupStats();
}

void CLensCtrlDrv::ApsFillStartupStats() {
  sLCApsStartupCalStats& t = startupCalStats;
  t.runMode = ApsModeGet();
  if (afDevice != nullptr) {
    afDevice->ApsGetZOffsetEst(&t.offsetEstimate[0], &t.offsetEstimate[1], &t.offsetEstimate[2]);
  }
  t.apsStatus = apsStatusFlags;
  t.rotationVariance = estimator.rotation.variance;
  t.gravityVariance = estimator.gravity.variance;
  t.hardSaturation = saturation.hardSaturation;
  t.largestSensorMagnitude[0] = saturation.largestW;
  t.largestSensorMagnitude[1] = saturation.largestE;
  t.largestSensorMagnitude[2] = saturation.largest;
  t.largestGravityMagnitude = estimator.gravityMagnitudeMax;
  t.gravityZMin = estimator.gravityZMin;
  t.gravityZMax = estimator.gravityZMax;
  t.endStopDone = endStopDone;
}

void CLensCtrlDrv::ApsReCalSet(sLCCmdAPSRecalibrationSet* cmd) {
  if (cmd == nullptr || cmd->data == nullptr || imageSensor == nullptr || afDevice == nullptr) {
    return;
  }
  if (ApsRecalibrationDataSet(static_cast<const uint8_t*>(cmd->data), cmd->size)) {
    ApsApplyRecalibration();
  }
}

/// Copies the block that the module's project reads from the record. A record too short for its
/// blocks is refused and the previous copy kept.
bool CLensCtrlDrv::ApsRecalibrationDataSet(const uint8_t* record, size_t size) {
  if (size < kRecalibrationRecordBytes) {
    VRN_ERROR("%s: recalibration record of %u bytes refused\n", NameGet(),
              static_cast<unsigned>(size));
    return false;
  }
  const uint32_t project = imageSensor->GetProjectID();
  const uint32_t version = imageSensor->GetProjectVer();
  constexpr uint32_t kSecond[] = {14, 24, 26, 36, 54, 60, 63};
  constexpr uint32_t kFirst[] = {13, 23, 25, 35, 44, 49, 57, 88};
  const auto in = [project](const auto& list) {
    return std::find(std::begin(list), std::end(list), project) != std::end(list);
  };
  size_t block = 0;
  if ((project == 13 && version == 22) || in(kSecond)) {
    block = 29;
  } else if (in(kFirst)) {
    block = 4;
  } else {
    return true;  // Another project keeps the copy as it was.
  }
  const uint8_t* b = record + block;
  sLCApsRecalibrationInfo& r = recalibration;
  r.version = b[0];
  r.a = static_cast<int16_t>(BigEndian16(b + 3));
  r.b = static_cast<int16_t>(BigEndian16(b + 5));
  r.c = static_cast<int16_t>(BigEndian16(b + 7));
  r.valueQ8[0] = static_cast<float>(static_cast<int16_t>(BigEndian16(b + 9))) / 256.0F;
  r.valueQ8[1] = static_cast<float>(static_cast<int16_t>(BigEndian16(b + 11))) / 256.0F;
  r.word = LittleEndian32(b + 13);
  r.valueQ4[0] = static_cast<float>(static_cast<int16_t>(BigEndian16(b + 17))) / 16.0F;
  r.valueQ4[1] = static_cast<float>(static_cast<int16_t>(BigEndian16(b + 19))) / 16.0F;
  return true;
}

/// The copy applied by its version.
void CLensCtrlDrv::ApsApplyRecalibration() {
  if (!ApsPresent()) return;
  const sLCApsRecalibrationInfo& r = recalibration;
  const auto word = static_cast<int>(r.word);
  const float gain = r.valueQ8[0];
  switch (r.version) {
    case 1:
      afDevice->SetRecalibratedOffsetValue(word, true);
      break;
    case 3:
      afDevice->SetRecalibratedApsRawOffsetValue(r.b, r.a, gain, 0, 0, 0, true);
      break;
    case 4:
      afDevice->SetRecalibratedApsRawOffsetValue(r.b, r.a, gain, 0, 0, 0, true);
      afDevice->SetRecalibratedOffsetValue(word, false);
      break;
    case 5:
      afDevice->UseNominalEFL();
      afDevice->SetRecalibratedOffsetValue(word, false);
      afDevice->SetRecalibratedApsRawOffsetValue(r.b, r.a, gain, 0, 0, 0, true);
      afDevice->SetEFLTemperatureCoe(0);
      break;
    case 7: {
      constexpr uint32_t kOisProjects[] = {23, 24, 25, 35, 36, 44, 49, 54, 57, 60, 63, 88};
      const uint32_t project = imageSensor->GetProjectID();
      const bool withOis = std::find(std::begin(kOisProjects), std::end(kOisProjects), project) !=
                           std::end(kOisProjects);
      const int x = withOis ? base::SaturateCast<int>(r.valueQ4[0] * 256) : 0;
      const int y = withOis ? base::SaturateCast<int>(r.valueQ4[1] * 256) : 0;
      afDevice->SetRecalibratedApsRawOffsetValue(r.b, r.a, gain, r.c, x, y, true);
      break;
    }
    case 8:
      afDevice->SetRecalibratedApsRawOffsetValue(r.b, r.a, gain, r.c, 0, 0, true);
      afDevice->SetRecalibratedOffsetValue(word, false);
      break;
    default:
      break;
  }
}
