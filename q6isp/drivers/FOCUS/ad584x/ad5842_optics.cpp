// The AD5842's focus model from its calibration and its optics over two models: the older
// two-channel table model and the delta model each keep a focal length, a reference temperature
// and a focus offset, and option bit 6 of the calibration chooses the one the optical quantities
// follow. The focus offsets come from the module's build: chart readings on both models, a stored
// image distance, or five focus points. The raw-offset recalibration runs both models.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/closed_loop/thin_lens.h"

namespace {

constexpr float kMaPerCount = 0.11235955f;
constexpr int32_t kGravitySag = 0x2B00;  ///< 43 µm, whatever the record says.
constexpr uint8_t kDeltaOptics = 1 << 6;
constexpr uint8_t kTableStopDrive = 1 << 1;  ///< Clear: the table run takes the recorded drive.

/// The chart path's focal length: 1 / (1 / image distance + 1 / chart distance), Q16 mm.
int32_t ChartFocalLength(double imageMm, double chartMm) {
  return base::SaturateCast<int32_t>(65536.0 / (1.0 / imageMm + 1.0 / chartMm));
}

/// The focus offset (Q8 µm) of a lens position focusing the chart: the thin-lens image distance of
/// the chart less the position.
int32_t ChartOffset(int32_t focalQ16, double chartMm, int32_t position) {
  const double v = 1.0 / (1.0 / (focalQ16 / 65536.0) - 1.0 / chartMm);
  return base::SaturateCast<int32_t>(v * 1000.0 * 256.0 - position);
}

}  // namespace

// --- Calibration --------------------------------------------------------------------------------

void CAutoFocusAD5842::APSCalibrationDataSet(const sApsCalData* data) {
  if (data == nullptr) return;
  std::memcpy(&aps_, data, sizeof aps_);
  if (aps_.moduleIdD != 0) words_.afeGain = aps_.moduleIdD;
  if (aps_.moduleIdA != 0) words_.apsCurrentBias = aps_.moduleIdA;
  if (aps_.moduleIdB != 0) words_.afeOffset = aps_.moduleIdB;
  if (aps_.tilvarModuleId != 0) words_.oisBias = aps_.tilvarModuleId;
  focus_.eflTemperatureCoefficient = aps_.EFL_Model_Temp_COE;
  estimate_.SetModel(DeltaModel());
  table_.Build(RecordChannel(0), RecordChannel(1));
  deltaOptics_ = (aps_.apsCalibrationOption & kDeltaOptics) != 0;
  const float savedOe = focus_.offsetEstimate, savedSecond = focus_.secondOffset;
  focus_.offsetEstimate = focus_.secondOffset = 0.0f;
  APSGetFocusOffset();
  updateAFDACLimits();
  focus_.vcmSensitivity = aps_.vcmSensitivity;
  focus_.maPerCount = kMaPerCount;
  focus_.defaultDistances[0] =
      aps_.defaultFocusDistance[0] != 0.0f ? float{aps_.defaultFocusDistance[0]} : 3600.0f;
  focus_.defaultDistances[1] =
      aps_.defaultFocusDistance[1] != 0.0f ? float{aps_.defaultFocusDistance[1]} : 100.0f;
  const float endstopOffset = estimate_.endstopOffset();
  estimate_.SetEndstopOffset(0.0f);
  focus_.macPeak = aps_.mcupPeak;
  focus_.infPeak = aps_.infdPeak;
  focus_.dacLimitsCopy[0] = focus_.dacLower;
  focus_.dacLimitsCopy[1] = focus_.dacUpper;
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = false;
  // The neutral position is that of the calibration's neutral reading; two further interaction
  // values give the two neutral readings. No re-expansion of the current cubic.
  const q6isp::sApsOisInteraction& wide = aps_.oisInterWide;
  RunModelReading(static_cast<int16_t>(base::SaturateCast<int32_t>(2.0f * wide.ois_inter_c0)),
                  aps_.ApsInitialTemp_Delta, false);
  focus_.neutral = estimate_.apsPosition();
  RunModelReading(static_cast<int16_t>(base::SaturateCast<int32_t>(2.0f * wide.ois_inter_c0_M)),
                  aps_.ApsInitialTemp_Delta, false);
  focus_.neutralReadings[0] = estimate_.apsPosition();
  RunModelReading(
      static_cast<int16_t>(base::SaturateCast<int32_t>(2.0f * aps_.oisInterTele.ois_inter_c0)),
      aps_.ApsInitialTemp_Delta, false);
  focus_.neutralReadings[1] = estimate_.apsPosition();
  estimate_.SetEndstopOffset(endstopOffset);
  RunHalfSumReading(aps_.endstop_MI_Delta, aps_.endstop_APS_Delta_temp, StopReadingWithDrive());
  focus_.bottomEndstop = estimate_.apsPosition();
  focus_.gravitySag = kGravitySag;
  // The search range is that of the two linear-region readings.
  focus_.selfCouplingOn = false;
  RunHalfSumReading(aps_.linearBottomReading, aps_.linearBottomTemp, false);
  focus_.linearBottom = estimate_.apsPosition();
  RunHalfSumReading(aps_.linearTopReading, aps_.linearTopTemp, false);
  focus_.linearTop = estimate_.apsPosition();
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = true;
  estimate_.SetResult(estimate_.lastCorrectedCounts(), focus_.neutral, focus_.neutral);
  InnerLoopFromCalibration();
  focus_.offsetEstimate = savedOe;
  focus_.secondOffset = savedSecond;
}

// --- Raw-offset recalibration -------------------------------------------------------------------

void CAutoFocusAD5842::SetRecalibratedApsRawOffsetValue(short a, short b, float temperatureC,
                                                        short drive, int stabX, int stabY,
                                                        bool keepSysCfg) {
  // Table model: each channel's offset is the change of its corrected value between the factory
  // bottom-stop reading and the new one.
  const int16_t factory[2] = {aps_.tableEndStopRaw[0], aps_.tableEndStopRaw[1]};
  const int16_t fresh[2] = {a, b};
  const bool tableDrive = (aps_.apsCalibrationOption & kTableStopDrive) == 0;
  const int16_t stopDrive =
      static_cast<int16_t>((int32_t{aps_.bottomStopDrive0} + aps_.bottomStopDrive1) / 2);
  const int32_t factoryT = base::SaturateCast<int32_t>(aps_.tableEndStopTemp * 256.0f);
  const int32_t freshT = base::SaturateCast<int32_t>(temperatureC * 256.0f);
  for (size_t c = 0; c < 2; ++c) table_.SetChannelOffset(c, 0.0f);
  for (size_t c = 0; c < 2; ++c) {
    const float before =
        table_.Corrected(c, factory[c], tableDrive ? SelfCoupling(stopDrive) : 0.0f, factoryT);
    const float after = table_.Corrected(c, fresh[c], SelfCoupling(drive), freshT);
    table_.SetChannelOffset(c, after - before);
  }
  // Delta model: the endstop offset as the AD5844 learns it (bit 4 of the calibration option
  // chooses the reference drive).
  CAutoFocusAD5844::SetRecalibratedApsRawOffsetValue(a, b, temperatureC, drive, stabX, stabY,
                                                     keepSysCfg);
}

// --- Optics -------------------------------------------------------------------------------------

float CAutoFocusAD5842::GetNominalEFL() {
  if (aps_.EFL != 0) return static_cast<float>(aps_.EFL);
  if (aps_.cameraModule == 0x18) return 393216.0f;
  if (aps_.cameraModule == 0x1A) return 432537.0f;
  return 262144.0f;
}

float CAutoFocusAD5842::ApsGetEFL() {
  const int32_t focal = deltaOptics_ ? int32_t{aps_.EFL} : int32_t{aps_.tableFocalLength};
  const float reference =
      deltaOptics_ ? float{aps_.EFL_Temp_Delta} : float{aps_.tableFocalLengthTemp};
  return static_cast<float>(closed_loop::TemperatureCorrectedFocalLength(
      focal, temperature, reference, focus_.eflTemperatureCoefficient));
}

int CAutoFocusAD5842::APSGetObjectDistance(int di) {
  const int32_t focal = base::SaturateCast<int32_t>(ApsGetEFL());
  const int32_t distance = closed_loop::ObjectDistance(
      closed_loop::InverseObjectDistance(focal, di), closed_loop::NearLimit::kAwayFromZero);
  sample_.word[2] = distance;
  return distance;
}

void CAutoFocusAD5842::GetHyperFocalObjectDistance(int focal, float* k, int* h) {
  const float factor = aps_.cameraModule == 0x18   ? 2.4f * 0.002f
                       : aps_.cameraModule == 0x1A ? 2.8f * 0.002f
                                                   : 0.004392f;
  if (k != nullptr) *k = factor;
  if (h != nullptr) *h = closed_loop::HyperfocalDistance(focal, factor);
}

float CAutoFocusAD5842::ApsGetDDF() {
  const uint8_t build = aps_.cameraBuild;
  if (build < 0x40 && build != 0x30) return CAutoFocusAD5844::ApsGetDDF();
  return static_cast<float>(int64_t{sample_.word[3]} * 1000 / 256);
}

int32_t CAutoFocusAD5842::TablePositionOf(int16_t w, int16_t e, float temperatureC) {
  SetAPSRaw(w, e, temperatureC);
  int z = 0;
  APSGetPosition(&z, 0, 0, 0.0f, false);
  return z;
}

int32_t CAutoFocusAD5842::TableChartPosition() {
  return TablePositionOf(aps_.tableChartRaw[0], aps_.tableChartRaw[1], aps_.tableChartTemp[0]);
}

void CAutoFocusAD5842::APSGetFocusOffset() {
  focus_.selfCouplingOn = focus_.stabiliserInteractionOn = false;
  const uint8_t version = aps_.cameraVer, build = aps_.cameraBuild;
  if (version == 0x0A || version == 0x0C || version == 0x16) {
    // Chart path on both models: the table model from its raw chart reading, then the delta
    // model from its chart half-sum with the focus at its infinity end.
    aps_.tableFocalLength = ChartFocalLength(aps_.tableImageDistance, aps_.tableChartDistance);
    modelOffset_[0] =
        ChartOffset(aps_.tableFocalLength, aps_.tableChartDistance, TableChartPosition());
    focus_.lastDrive = static_cast<int16_t>(std::clamp(2 * focus_.minHWPos - 1024, -1023, 1023));
    RunHalfSumReading(aps_.infinityReading, aps_.PFL_Temp_Delta, false);
    const int32_t chart = estimate_.apsPosition();
    aps_.EFL = ChartFocalLength(aps_.singleModulePFL, aps_.PFL_chart_distance);
    modelOffset_[1] = ChartOffset(aps_.EFL, aps_.PFL_chart_distance, chart);
    focus_.infinityFocusPosition = chart;
  } else if (build == 0x30) {
    // A stored image distance (Q16 mm) and lens position (µm) for both models.
    const int64_t offset = int64_t{aps_.tableStoredImageDistance} * 1000 / 256 -
                           int64_t{aps_.tableStoredPosition} * 256;
    modelOffset_[0] = modelOffset_[1] = base::SaturateCast<int32_t>(offset);
  } else if (build < 0x40) {
    closed_loop::FocusPoint points[5];
    for (size_t i = 0; i < 4; ++i) {
      points[i] = {aps_.focusPointPosition[i], aps_.focusPointDistance[i]};
    }
    points[4] = {aps_.focusPoint5Position, aps_.focusPoint5Distance};
    modelOffset_[0] = closed_loop::FocusOffsetFromPoints(aps_.tableFocalLength, points);
    modelOffset_[1] = closed_loop::FocusOffsetFromPoints(aps_.EFL, points);
  } else {
    // The table model's chart reading at the stored image distance, for both models.
    const int64_t offset =
        int64_t{aps_.tableStoredImageDistance} * 1000 / 256 - TableChartPosition();
    modelOffset_[0] = modelOffset_[1] = base::SaturateCast<int32_t>(offset);
  }
  focus_.focusOffsetCopy = 0;
  UseModelOffset();
}

void CAutoFocusAD5842::SetRecalibratedOffsetValue(int v, bool relative) {
  focus_.usingNewFocusOffset = true;
  int32_t& table = modelOffset_[0];
  if (relative) {
    focus_.zOffset = v - table;
  } else if (v > 256000 || v < -256000) {
    table = v;
    focus_.zOffset = 0;
  } else {
    table += v;
    focus_.pflCorrection = v;
    focus_.zOffset = 0;
  }
  UseModelOffset();
}
