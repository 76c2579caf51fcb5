// The stabiliser's plant identification (host command 49): a 50 µm step on both axes gives each
// axis's resonance frequency and quality factor, a 20 µm circle at 10 Hz its tracking gain; the
// results are compared with the module's calibration.
#include <cmath>
#include <cstring>
#include <new>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/lens_calibration_frame.h"
#include "q6isp/drivers/LensCtrlDrv/tilvar_plant_estimate.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/LensCtrlDrv/tilvar_plant_cal";
constexpr uint32_t kQualityFactorFailed = 0x04;
constexpr uint32_t kFrequencyFailed = 0x08;
constexpr uint32_t kTemperatureFailed = 0x10;
constexpr uint32_t kShaken = 0x80;
constexpr int32_t kStep = 12800;  ///< 50 µm.
constexpr float kCircle = 5120;   ///< 20 µm.
constexpr double kTwentyPi = 62.83185307179586;

/// Welford's running mean and sum of squared deviations.
struct Spread {
  int count = 0;
  double mean = 0;
  double squares = 0;
  void Add(double value) {
    ++count;
    const double delta = value - mean;
    mean += delta / count;
    squares += delta * (value - mean);
  }
};

}  // namespace

void CLensCtrlDrv::TlrIdentCalibration(sLCCmdChTlrIdentCalibrationP* cmd) {
  if (afDevice == nullptr || !afDevice->HasPositionSensor()) return;
  sLCTlrIdentCalibration result{};
  TilvarPlantCal(&result);
  if (cmd->result != nullptr) std::memcpy(cmd->result, &result, sizeof result);
}

/// Accepted with both drivers present; nothing of the record is kept.
void CLensCtrlDrv::TlrIdentCalibrationSet(sLCCmdChTlrIdentCalibration*) {}

const sTilvarPlantCapture* CLensCtrlDrv::TilvarPlantCaptureGet() const { return plantCapture; }

void CLensCtrlDrv::TilvarPlantCal(sLCTlrIdentCalibration* result) {
  const bool powered = CalibrationPowerOn();
  const float temperature = CalibrationTemperatureAndSerial(result->moduleSerialNumber);
  if (CLensService::instance != nullptr) {
    CLensService::instance->SetApsRunMode(channel, kApsModeRawDrive);
  }
  q6isp::sOisCalData reference{};
  tilvar_plant::Estimate measured[2] = {};
  float gain[2] = {};
  if (CalibrationCanMeasure()) {
    if (plantCapture == nullptr) {
      plantCapture = new (std::nothrow) sTilvarPlantCapture(NameAppend("TilvarPlant"), this);
    }
    if (plantCapture == nullptr) {
      VRN_ERROR("%s: %s no memory for the samples\n", NameGet(), "TilvarPlantCal");
      CalibrationPowerOff(powered);
      return;
    }
    CalibrationEngage();
    oisDevice->OisCalibrationDataGet(&reference);
    oisDevice->TilvarBoostEnable(true);
    afDevice->ApsSetRawActuatorValue(0);
    if (!PlantStepCapture(*plantCapture) || !PlantTrackingGain(gain)) {
      *result = sLCTlrIdentCalibration{.failureFlags = kShaken};
      CalibrationPowerOff(powered);
      return;
    }
    CalibrationRelease(true);
    for (int axis = 0; axis < 2; ++axis) {
      const int32_t* samples = axis == 0 ? plantCapture->x : plantCapture->y;
      const int32_t start = samples[0];
      const int32_t final = tilvar_plant::TruncatedMean(samples + 369, 32);
      const tilvar_plant::Estimate time = tilvar_plant::TimeDomainEstimate(samples, start, final);
      measured[axis] = tilvar_plant::RefineInFrequency(samples, start, final, time,
                                                       plantCapture->spectrum[axis]);
    }
  }

  // A flat parabola, equal overshoots or a resonance the step did not show give no number:
  // it is reported as 0 and failed rather than passed on.
  uint32_t flags = 0;
  for (tilvar_plant::Estimate& e : measured) flags |= tilvar_plant::Sanitise(e);
  const float referenceF[2] = {reference.plantParam[0], reference.plantParam[1]};
  const float referenceQ[2] = {reference.plantParam[2], reference.plantParam[3]};
  result->reserved0 = 0;
  result->resonanceFreqX = measured[0].f * 256;
  result->qualityFactorX = measured[0].q * 256;
  result->trackingGainX = gain[0] * 256;
  result->resonanceFreqY = measured[1].f * 256;
  result->qualityFactorY = measured[1].q * 256;
  result->trackingGainY = gain[1] * 256;
  result->resonanceFreqDeltaX = (referenceF[0] - measured[0].f) * 256;
  result->qualityFactorDeltaX = (referenceQ[0] - measured[0].q) * 256;
  result->resonanceFreqDeltaY = (referenceF[1] - measured[1].f) * 256;
  result->qualityFactorDeltaY = (referenceQ[1] - measured[1].q) * 256;
  if (temperature > 65) flags |= kTemperatureFailed;
  for (int axis = 0; axis < 2; ++axis) {
    if (std::fabs(referenceF[axis] - measured[axis].f) > 10) flags |= kFrequencyFailed;
    if (std::fabs(referenceQ[axis] - measured[axis].q) > 5) flags |= kQualityFactorFailed;
  }
  result->failureFlags |= flags;
  CalibrationPowerOff(powered);
}

/// The start position from the last 32 of 200 samples at the centre, then 400 samples of the
/// step; false when the module was shaken meanwhile.
bool CLensCtrlDrv::PlantStepCapture(sTilvarPlantCapture& capture) {
  int32_t ignored[2];
  oisDevice->OisMoveToPosition(0, 0, &ignored[0], &ignored[1]);
  int32_t settledX[32];
  int32_t settledY[32];
  for (int i = 0; i < 200; ++i) {
    const TilvarSample sample = CalibrationSample();
    if (i >= 168) {
      settledX[i - 168] = sample.x;
      settledY[i - 168] = sample.y;
    }
  }
  capture.x[0] = tilvar_plant::TruncatedMean(settledX, 32);
  capture.y[0] = tilvar_plant::TruncatedMean(settledY, 32);
  oisDevice->OisMoveToPosition(kStep, kStep, &ignored[0], &ignored[1]);
  for (int i = 1; i < tilvar_plant::kSamples; ++i) {
    const TilvarSample sample = CalibrationSample();
    capture.x[i] = sample.x;
    capture.y[i] = sample.y;
  }
  return !CalibrationShaken();
}

/// The ratio of the measured to the commanded standard deviation over the last full period of
/// a 10 Hz circle; false when the module was shaken meanwhile.
bool CLensCtrlDrv::PlantTrackingGain(float gain[2]) {
  Spread measuredX, commandedX, measuredY, commandedY;
  for (int i = 0; i < 400; ++i) {
    const float theta = static_cast<float>(i * kTwentyPi / 1000);
    const int32_t x = static_cast<int32_t>(sinf(theta) * kCircle);
    const int32_t y = static_cast<int32_t>(cosf(theta) * kCircle);
    int32_t applied[2];
    oisDevice->OisMoveToPosition(x, y, &applied[0], &applied[1]);
    const TilvarSample sample = CalibrationSample();
    if (i < 300) continue;
    measuredX.Add(sample.x / 256.0);
    commandedX.Add(x / 256.0);
    measuredY.Add(sample.y / 256.0);
    commandedY.Add(y / 256.0);
  }
  gain[0] = static_cast<float>(std::sqrt(measuredX.squares / commandedX.squares));
  gain[1] = static_cast<float>(std::sqrt(measuredY.squares / commandedY.squares));
  return !CalibrationShaken();
}
