// The focus actuator's plant identification, run on the host's command: the lens is held at a
// start drive, given a drive step of 50 codes, and its position recorded at 1 ms; the resonance
// comes from the step response's overshoots, is refined by a model fit and by a Fourier
// evaluation, and the gain comes from a 10 Hz sine. The task blocks for about a second.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "rtxc/rtxc.h"

namespace {
constexpr float kPi = 3.14159265F;
constexpr float kTs = 0.001F;  ///< s, one sample.
constexpr int16_t kStepCodes = 0x32;
constexpr float kSineCodes = 50.0F;
constexpr float kSineHz = 10.0F;
constexpr size_t kMeanOf = 32;
constexpr size_t kFirstPeakWithin = 64;
constexpr float kMotionLimit = 1.2F;  ///< g on any axis.
constexpr uint32_t kStatusMoved = 0x80;
constexpr uint32_t kPowerDevice = 3;
constexpr uint32_t kPoweredChip = 9;
constexpr int kDftPoints = 4096;
constexpr int kDftHalfWidth = 4;  ///< Bins examined on each side of the resonance bin.
constexpr int kFitSamples = 403;

float MeanOfLast(const float* values, size_t count) {
  float sum = 0;
  for (size_t i = count - kMeanOf; i < count; ++i) sum += values[i];
  return sum / kMeanOf;
}

/// The vertex of the parabola through (i − 1, i, i + 1).
float Vertex(const float* y, size_t i, float* value) {
  const float a = y[i - 1];
  const float b = y[i];
  const float c = y[i + 1];
  const float d = a - 2 * b + c;
  const float shift = d != 0 ? 0.5F * (a - c) / d : 0.0F;
  *value = b - 0.25F * (a - c) * shift;
  return static_cast<float>(i) + shift;
}

float StandardDeviation(const float* values, size_t count) {
  float mean = 0;
  for (size_t i = 0; i < count; ++i) mean += values[i];
  mean /= static_cast<float>(count);
  float sum = 0;
  for (size_t i = 0; i < count; ++i) sum += (values[i] - mean) * (values[i] - mean);
  return std::sqrt(sum / static_cast<float>(count - 1));
}

/// out = K·v for the row-major 4 × 4 gain K.
void MultiplyGain(const float* k, const float* v, float* out) {
  for (int r = 0; r < 4; ++r) {
    out[r] = (k[4 * r] * v[0] + k[4 * r + 2] * v[2]) + (k[4 * r + 1] * v[1] + k[4 * r + 3] * v[3]);
  }
}

/// The scope of the camera power supply's device 3 on chip 9.
class DevicePower {
 public:
  DevicePower() : on_(ChipIDGet() == kPoweredChip && CPowerSupply::instance != nullptr) {
    if (!on_) return;
    CPowerSupply::instance->TurnOnDevicePower(kPowerDevice);
    ISP_delay(0, 20);
  }
  ~DevicePower() {
    if (on_) CPowerSupply::instance->TurnOffDevicePower(kPowerDevice);
  }
  DevicePower(const DevicePower&) = delete;
  DevicePower& operator=(const DevicePower&) = delete;

 private:
  bool on_;
};
}  // namespace

void CLensCtrlDrv::AfIdentCalibration(sLCCmdChAfIdentCalibrationP* cmd) {
  if (cmd == nullptr || cmd->result == nullptr) return;
  sLCAfIdentCalibration result{};
  if (ApsPresent()) AFPlantCal(&result);
  std::memcpy(cmd->result, &result, sizeof result);
}

void CLensCtrlDrv::AfIdentCalibrationSet(sLCCmdChAfIdentCalibration* cmd) {
  if (cmd == nullptr || imageSensor == nullptr || afDevice == nullptr) return;
  afIdentCopy = cmd->record;
}

/// One sample at `drive`: the Hall values fed to the actuator and the position taken, µm.
float CLensCtrlDrv::AfIdentSample(int16_t drive) {
  short e = 0;
  short w = 0;
  int third = 0;
  CAutoFocusDevice& reader = oisDevice != nullptr ? *oisDevice : *afDevice;
  reader.ApsGetRawSensorMeasurement(&e, &w, &third, true);   // Read now: the loop is held.
  afDevice->SetAPSRaw(w, e, afDevice->GetLensTemperture());  // At the lens's temperature now.
  afDevice->ApsSetRawActuatorValueManual(drive);
  int z = 0;
  afDevice->APSDeltaGetPosition(&z, 0, 0, 0.0F, false, false);
  // To the next 1 ms tick: the samples keep the tick's period whatever the read took.
  KS_delay(SELFTASK, 1);
  return static_cast<float>(z) / 256;
}

/// No motion record since the last check has a gravity component beyond 1.2 g.
bool CLensCtrlDrv::AfIdentStill() {
  if (CMotionService::instance == nullptr) return true;
  uint64_t newest = 0;
  if (!CMotionService::instance->GetLatestIndex(newest)) return true;
  float largest = 0;
  for (uint64_t i = afIdentMotionIndex + 1; i <= newest; ++i) {
    const sMotionDataMeta* m = CMotionService::instance->GetRawMotionDataByIndex(i);
    if (m == nullptr) continue;
    for (float g : m->gravity) largest = std::max(largest, std::fabs(g));
  }
  afIdentMotionIndex = newest;
  return !(largest > kMotionLimit);
}

void CLensCtrlDrv::AFPlantCal(sLCAfIdentCalibration* result) {
  *result = {};
  const uint32_t project = imageSensor != nullptr ? imageSensor->GetProjectID() : 0;
  const int16_t start = project == 14 || project == 26 ? 1024 : 0;
  if (apsCal == nullptr) apsCal = new q6isp::sApsCalData{};
  afDevice->APSCalibrationDataGet(apsCal);
  const DevicePower power;
  char serial[18];
  ApsModuleSerial(serial);
  ApsModeSet(kApsModeRawDrive);
  afDevice->SetAPSBias(true);
  if (oisDevice != nullptr) oisDevice->SetOISBias(true);
  afDevice->Reset();
  afDevice->ARCOnOff(false);
  afDevice->Start();
  afDevice->APSCalibrationDataGet(apsCal);
  afDevice->ApsSetRawActuatorValue(start);
  if (afIdentSamples == nullptr) afIdentSamples = new AfIdentSamples{};
  AfIdentSamples& s = *afIdentSamples;
  const auto end = [&](uint32_t status) {
    result->status = status;
    afDevice->SetAPSBias(false);
    if (oisDevice != nullptr) oisDevice->SetOISBias(false);
  };

  for (float& z : s.baseline) z = AfIdentSample(start);
  const float baseline = MeanOfLast(s.baseline, AfIdentSamples::kBaseline);
  if (!AfIdentStill()) return end(kStatusMoved);
  const auto stepDrive = static_cast<int16_t>(start | kStepCodes);
  afDevice->ApsSetRawActuatorValue(stepDrive);  // The step itself; each sample re-applies it.
  for (float& z : s.step) z = AfIdentSample(stepDrive);
  const float final = MeanOfLast(s.step, AfIdentSamples::kStep);
  if (!AfIdentStill()) return end(kStatusMoved);

  // The step response's overshoots: the first maximum, the minimum after it, the next maximum.
  const float* y = s.step;
  size_t first = 1;
  for (size_t i = 1; i < kFirstPeakWithin; ++i) first = y[i] > y[first] ? i : first;
  size_t low = first + 1;
  while (low + 1 < AfIdentSamples::kStep && y[low + 1] < y[low]) ++low;
  size_t second = low + 1;
  while (second + 1 < AfIdentSamples::kStep && y[second + 1] > y[second]) ++second;
  float peak1 = 0;
  float peak2 = 0;
  const float t1 = Vertex(y, first, &peak1);
  const float t2 = Vertex(y, std::min(second, AfIdentSamples::kStep - 2), &peak2);
  const float delta = std::log((peak1 - final) / (peak2 - final));
  const float zeta = std::sqrt(delta * delta / (delta * delta + 4 * kPi * kPi));
  float quality = 0.5F / zeta;
  float frequency = 1000.0F / ((t2 - t1) * std::sqrt(1 - zeta * zeta));
  const float stepFrequency = frequency;
  const float stepQuality = quality;

  float refined[2] = {frequency, quality};
  if (AFPlantGelCal(y, AfIdentSamples::kStep - 1, baseline, final, frequency, quality, refined)) {
    frequency = refined[0];
    quality = refined[1];
  }

  // The response's spectrum (its differences, whose sum is the step) near the resonance bin.
  const int centre = base::SaturateCast<int>(frequency * kDftPoints / 1000);
  float best[2] = {0, 0};
  int bin[2] = {centre, centre};
  for (int k = std::max(1, centre - kDftHalfWidth); k <= centre + kDftHalfWidth; ++k) {
    std::complex<float> sum = 0;
    for (size_t n = 1; n < AfIdentSamples::kStep; ++n) {
      const float h = y[n] - y[n - 1];
      const float phase = -2 * kPi * static_cast<float>(k) * static_cast<float>(n) / kDftPoints;
      sum += h * std::complex<float>(std::cos(phase), std::sin(phase));
    }
    const float magnitude = std::abs(sum);
    if (magnitude > best[0]) {
      best[1] = best[0];
      bin[1] = bin[0];
      best[0] = magnitude;
      bin[0] = k;
    } else if (magnitude > best[1]) {
      best[1] = magnitude;
      bin[1] = k;
    }
  }
  const float stepSize = final - baseline;
  if (best[0] + best[1] > 0 && stepSize != 0) {
    const float k = (static_cast<float>(bin[0]) * best[0] + static_cast<float>(bin[1]) * best[1]) /
                    (best[0] + best[1]);
    frequency = k * 1000.0F / kDftPoints;
    quality = best[0] / std::fabs(stepSize);
  }

  // The gain from a 10 Hz sine about the start drive.
  for (size_t n = 0; n < AfIdentSamples::kSine; ++n) {
    const float drive = static_cast<float>(start) +
                        kSineCodes * std::sin(2 * kPi * kSineHz * static_cast<float>(n) * kTs);
    s.sineDrive[n] = drive;
    afDevice->ApsSetRawActuatorValue(base::SaturateCast<int16_t>(drive));
    s.sinePosition[n] = AfIdentSample(base::SaturateCast<int16_t>(drive));
  }
  if (!AfIdentStill()) return end(kStatusMoved);
  const float ratio = StandardDeviation(s.sineDrive, AfIdentSamples::kSine) /
                      StandardDeviation(s.sinePosition, AfIdentSamples::kSine);
  const float sensitivity = apsCal->vcmSensitivity;
  const float gain = ratio != 0 && sensitivity != 0 ? (1 / ratio) / sensitivity : 0.0F;

  const float calFrequency = apsCal->controllerParam0;
  const float calQuality = apsCal->controllerParam1;
  // A response without two overshoots (an overdamped plant) gives no resonance: 0, not NaN.
  const auto finite = [](float value) { return std::isfinite(value) ? value : 0.0F; };
  frequency = finite(frequency);
  quality = finite(quality);
  result->resonanceFreq = frequency * 256;
  result->qualityFactor = quality * 256;
  result->gain = finite(gain) * 256;
  result->resonanceFreqDelta = frequency != 0 ? (frequency - calFrequency) * 256 : 0.0F;
  result->qualityFactorDelta =
      calQuality != 0 && quality != 0 ? (quality - calQuality) * 256 : 0.0F;
  result->further[0] = finite(stepFrequency) * 256;
  result->further[1] = finite(stepQuality) * 256;
  end(0);
}

bool CLensCtrlDrv::AFPlantGelCal(const float* samples, int count, float start, float end,
                                 float frequency, float quality, float* out) {
  if (end == start || !(frequency > 0) || !(quality > 0.5F)) return false;
  // The exact 1 ms model of the resonance with unit static gain: θ = (a1, a2, b1, b2) of
  // y[n] = a1·y[n−1] + a2·y[n−2] + b1·u[n−1] + b2·u[n−2].
  const float zeta = 0.5F / quality;
  const float w = 2 * kPi * frequency;
  const float wd = w * std::sqrt(1 - zeta * zeta);
  const float decay = std::exp(-zeta * w * kTs);
  const float c = std::cos(wd * kTs);
  const float sn = std::sin(wd * kTs);
  const float ratio = zeta * w / wd;
  float theta[4] = {2 * decay * c, -decay * decay, 1 - decay * (c + ratio * sn),
                    decay * decay + decay * (ratio * sn - c)};
  const float* gain = q6isp::board174::af_identification::kEstimatorGain;
  const int n = std::min(count, kFitSamples);
  float y1 = 0;
  float y2 = 0;
  for (int k = 0; k < n; ++k) {
    const float y = (samples[k] - start) / (end - start);
    const float u1 = k >= 1 ? 1.0F : 0.0F;
    const float u2 = k >= 2 ? 1.0F : 0.0F;
    const float phi[4] = {y1, y2, u1, u2};
    const float error =
        y - (phi[0] * theta[0] + phi[1] * theta[1] + phi[2] * theta[2] + phi[3] * theta[3]);
    float kphi[4] = {0, 0, 0, 0};
    MultiplyGain(gain, phi, kphi);
    for (int i = 0; i < 4; ++i) theta[i] += kphi[i] * error;
    y2 = y1;
    y1 = y;
  }
  // The poles of the fitted model back to a resonance.
  if (!(theta[1] < 0)) return false;
  const float r = std::sqrt(-theta[1]);
  const float cosine = std::clamp(theta[0] / (2 * r), -1.0F, 1.0F);
  const float sigma = std::log(r) / kTs;
  const float wdFit = std::acos(cosine) / kTs;
  const float w0 = std::sqrt(sigma * sigma + wdFit * wdFit);
  if (!(w0 > 0) || !(sigma < 0)) return false;
  out[0] = w0 / (2 * kPi);
  out[1] = 0.5F / (-sigma / w0);
  return std::isfinite(out[0]) && std::isfinite(out[1]);
}
