// Flash metering: once the pre-flash frame is measured, the flash-off and pre-flash exposures are
// compared in lux and the brightness under the main flash is predicted, for the whole scene, per
// tile or for the faces; with slow sync allowed, the slow-sync step chooses the exposure instead.
#include "q6isp/drivers/Algorithm/3A/Q8/ae_flash_metering.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/fd_records.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

// The metering mode that selects the face path; other values use the tiles.
constexpr uint32_t kFaceMetering = 3;
/// The cap of a tile's flash weight over the flash-off lux: 16 up to 100 lux, 8 at 500, 1 from
/// 1,000.
constexpr uint32_t kCapLux[3] = {100, 500, 1000};
constexpr uint32_t kCapFactor[3] = {16, 8, 1};
// Added to the frame's flash timing, in microseconds, before conversion to clock ticks.
constexpr uint32_t kFlashTimingSlackUs = 4'600;
constexpr uint32_t kNominalFlashMs = 16;
constexpr uint32_t kLongestIntegrationMs = 250;
/// Main-flash words.
constexpr int kWorkingTarget = 0;
// The requested target is only read here. Results go to the working word, so a boost or limit does
// not build up from one metering to the next.
constexpr int kTarget = 1;
constexpr int kMaxIntegrationWord = 5;

/// A linear ramp from `high` at `x0` to `low` at `x1`, flat outside.
float Ramp(float x, float x0, float high, float x1, float low) {
  // The flat ends are handled first, so the division below only runs with `x` strictly between the
  // two points. From 1.3 at 5 to 1.0 at 15, an `x` of 10 gives 1.15.
  if (x <= x0) return high;
  if (x >= x1) return low;
  return high + (low - high) * (x - x0) / (x1 - x0);
}

}  // namespace

// Normalises a brightness by the exposure that produced it: the same brightness at twice the EIT
// means half the lux. `binning` is an 8.8 gain.
float AEFlashMetering::Lux(float brightness, uint64_t eit, uint32_t binning) const {
  const float scaled = std::trunc(LuxShiftScale(ae_.luxCalcShift) * brightness *
                                  static_cast<float>(ae_.luxCalcMultiplier));
  // An EIT of 0 counts as 0.1, which avoids dividing by zero.
  const float exposure = eit == 0 ? 0.1f * 100000.0f : static_cast<float>(eit) * 100000.0f;
  return std::min(65535.0f, static_cast<float>(binning) / 256.0f *
                                static_cast<float>(ae_.clockRate) * scaled / exposure);
}

// This and PreLux each use their own frame's EIT and binning gain, which is what makes
// brightnesses from the two differently exposed frames comparable.
float AEFlashMetering::OffLux(uint32_t brightness) const {
  return Lux(static_cast<float>(brightness), ae_.flashOffRecord.update.EIT,
             ae_.flashOffRecord.binningGain);
}

float AEFlashMetering::PreLux(uint32_t brightness) const {
  return Lux(static_cast<float>(brightness), ae_.preflashRecord.update.EIT,
             ae_.preflashRecord.binningGain);
}

void AEFlashMetering::BrightScene(float fk, float fp) {
  const float a = static_cast<float>(ae_.flashOffRecord.luxMean);
  // `p` is in 1/256 lux while `a` is in whole lux. Taking the larger mean keeps the flash
  // contribution from going negative.
  float p =
      static_cast<float>(std::max(ae_.preflashRecord.luxMean, ae_.flashOffRecord.luxMean)) * 256.0f;
  // Adds up to one lux in the dark, fading to nothing at 16 so that there is no jump: 4 lux adds
  // 192, which is 0.75 lux.
  if (a < 16.0f) p += 256.0f - 16.0f * a;
  // With 10 lux off, 30 lux pre-flash and `fp * fk` of 2, `p` is 7,776, the flash part is 40.75
  // and the prediction 50.75.
  ae_.flashOnlyBrightness = fp * fk * (p - a * 256.0f) / 256.0f;
  ae_.predictedBrightness = ae_.flashOnlyBrightness + a;
  state_.ambientLux = a;
  state_.preflashLux = p;
  ae_.mainFlashParams[kWorkingTarget] = ae_.mainFlashParams[kTarget];
}

uint32_t AEFlashMetering::WeightCap(uint32_t offLux) {
  if (offLux <= kCapLux[0]) return kCapFactor[0];
  if (offLux >= kCapLux[2]) return kCapFactor[2];
  const int i = offLux < kCapLux[1] ? 0 : 1;
  // The early returns guarantee that `offLux` lies inside the table, so the unsigned subtraction
  // cannot wrap. At 300 lux `w` is 128 and the cap 12; at 750 it is 4.5, truncated to 4.
  const uint32_t w = (offLux - kCapLux[i]) * 256 / (kCapLux[i + 1] - kCapLux[i]);
  return (kCapFactor[i] * (256 - w) + kCapFactor[i + 1] * w) / 256;
}

// Needs two passes: the first predicts each tile and sums the flash contributions, and only with
// that sum can the second normalise the weights.
void AEFlashMetering::Tiles(float fk, float fp) {
  const uint32_t rows = std::min<uint32_t>(ae_.numTilesY, kFlashRows);
  const uint32_t columns = std::min<uint32_t>(ae_.numTilesX, kFlashColumns);
  float sum = 0;
  float flashWeight[kFlashRows][kFlashColumns] = {};
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      const float a = OffLux(state_.flashOffTiles[r][c]);
      // Raised to the flash-off lux, so a tile that got darker between the frames counts as unlit
      // by the flash instead of negative.
      const float q = std::max(PreLux(ae_.tileBrightness[r][c]), a);
      flashWeight[r][c] = q - a;
      sum += q - a;
      state_.predictedTiles[r][c] = base::SaturateCast<uint32_t>(a + fp * fk * (q - a) + 0.5f);
    }
  }
  const uint32_t cap = WeightCap(ae_.flashOffRecord.luxMean);
  // An even share of a total of 1,024: 16 by 16 tiles get 4 each. Without tiles it is 0.
  const uint32_t minimum = base::DivideOrZero(1024u, rows * columns);
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      // Weights follow each tile's part of the flash light, between the even share and `cap` times
      // that share, so 4 to 64 for 256 tiles at a cap of 16. After clamping they need not add up
      // to 1,024. If the flash lit nothing, all tiles weigh the same.
      state_.flashWeights[r][c] =
          sum > 0 ? std::clamp(base::SaturateCast<uint32_t>(flashWeight[r][c] * 1024.0f / sum),
                               minimum, cap * minimum)
                  : minimum;
    }
  }
  const uint32_t predicted = ae_.ComputedWeightedSum(state_.predictedTiles, state_.flashWeights);
  ae_.predictedBrightness = static_cast<float>(predicted);
  state_.ambientLux = static_cast<float>(ae_.flashOffRecord.luxMean);
  state_.preflashLux = static_cast<float>(ae_.preflashRecord.luxMean);
  ae_.flashOnlyBrightness = std::max(0.0f, ae_.predictedBrightness - state_.ambientLux);
  ae_.mainFlashParams[kWorkingTarget] = ae_.mainFlashParams[kTarget];
}

void AEFlashMetering::RecomputeFlashOffFace() {
  // Only needed when the pre-flash found a face that the flash-off frame had missed; otherwise the
  // flash-off values stand.
  if (ae_.faceCountAtFlashOff != 0 || ae_.largestPreflashFaceCount == 0) return;
  const q6isp::sCAEFDExposureBlock* block = FaceBlock();
  if (block == nullptr || ae_.statistics == nullptr) return;
  uint32_t weightSum = 0;
  // Applies the current face descriptor to the saved flash-off tiles, giving a face average from
  // before the flash.
  const uint32_t average = ae_.ReCalculateLODOffAverage(
      ae_.flashOffRecord.fdaeResults[kFaceLuminance], &block->descriptor, state_.flashOffTiles,
      ae_.statistics->tileOriginX, ae_.statistics->tileOriginY, ae_.statistics->tileRegionWidth,
      ae_.statistics->tileRegionHeight, 16, 16, block->maxBlendWeight, &weightSum);
  // Replaces the values in the record itself, so this has to run before Faces or SlowSync reads
  // them.
  ae_.flashOffRecord.fdaeResults[kFaceLuminance] = average;
  ae_.flashOffRecord.fdaeResults[kFaceWeight] = weightSum;
}

void AEFlashMetering::Faces(float fk, float fp) {
  RecomputeFlashOffFace();
  const uint32_t* off = ae_.flashOffRecord.fdaeResults;
  const uint32_t* pre = ae_.preflashRecord.fdaeResults;
  const uint32_t n = pre[kFaceWeight];
  float target = static_cast<float>(pre[kFaceTarget]);
  float boost = 1.0f;
  float limit = 1.0f;
  const float s = fp * fk;
  // Converts one flash-off and pre-flash pair to lux, with the pre-flash value held at or above
  // the flash-off one.
  const auto pair = [this](uint32_t offValue, uint32_t preValue) {
    const float a = OffLux(offValue);
    return std::pair<float, float>{a, std::max(PreLux(preValue), a)};
  };
  // The region average's share in 1/1024: a face weight of 100 gives 500, about 0.49, and from 205
  // up the region average is used alone.
  const uint32_t w = std::min<uint32_t>(5 * n, 1024);
  // Without face weight the prediction rests on the face luminance only, and the target limit
  // stays at 1.
  if (n == 0 || w == 0) {
    const auto [a, q] = pair(off[kFaceLuminance], pre[kFaceLuminance]);
    ae_.predictedBrightness = a + s * (q - a) + 0.5f;
    state_.ambientLux = a;
    state_.preflashLux = q;
    // Raises the target by up to 30 percent when even the pre-flash leaves the face dark, fading
    // out between 5 and 15 lux.
    boost = Ramp(q, 5, 1.3f, 15, 1.0f);
  } else {
    const auto [a1, q1] = pair(off[kFaceRegionAverage], pre[kFaceRegionAverage]);
    const auto [a2, q2] = pair(off[kFaceLuminance], pre[kFaceLuminance]);
    const float wf = static_cast<float>(w) / 1024.0f;
    state_.ambientLux = wf * a1 + (1 - wf) * a2;
    state_.preflashLux = wf * q1 + (1 - wf) * q2;
    ae_.predictedBrightness =
        wf * (a1 + s * (q1 - a1) + 0.5f) + (1 - wf) * (a2 + s * (q2 - a2) + 0.5f);
    // A change below 1 lux means that the pre-flash hardly reached the region, so the target is
    // held to a tuning value.
    if (std::fabs(a1 - q1) < 1.0f) target = std::min(target, static_cast<float>(ae_.fdaeTuning[3]));
    boost = Ramp(state_.preflashLux, 3, 1.3f, 6, 1.0f);
    // The more the pre-flash lifts the region, the lower the target: a gain of 15 lux gives 0.85.
    limit = Ramp(q1 - a1, 10, 1.0f, 20, 0.7f);
  }
  ae_.flashOnlyBrightness = std::max(0.0f, ae_.predictedBrightness - state_.ambientLux);
  ae_.mainFlashParams[kWorkingTarget] = base::SaturateCast<uint32_t>(
      std::min(boost * limit * target, static_cast<float>(ae_.fdaeTuning[5])));
}

const q6isp::sCAEFDExposureBlock* AEFlashMetering::FaceBlock() const {
  return q6isp::FaceExposureBlockOf(ae_.fdaeState);
}

bool AEFlashMetering::SlowSyncAllowed() const {
  // Without the tuning service or frame metadata the answer is no, which makes the caller clear
  // the slow-sync flag.
  if (CTuningParamService::instance == nullptr || ae_.frameMetadata == nullptr) return false;
  CSensorTuningParam* tuning =
      CTuningParamService::instance->TuningParamsByID(ae_.frameMetadata->sensor.tuningParamId);
  return tuning != nullptr && tuning->IsSlowSyncEnabled(ae_.frameMetadata) != 0;
}

void AEFlashMetering::CentreWeightedPrediction(float s) {
  float weights = 0;
  float ambient = 0;
  float flash = 0;
  const uint32_t rows = std::min<uint32_t>(ae_.numTilesY, 16);
  const uint32_t columns = std::min<uint32_t>(ae_.numTilesX, 16);
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      const float w = ae_.centerWeightFDAE[r][c];
      const float a = OffLux(state_.flashOffTiles[r][c]);
      // Not raised to zero as in Tiles, because the sign selects the ratio below; the flash sum
      // applies its own floor.
      const float d = PreLux(ae_.tileBrightness[r][c]) - a;
      // The flash share is s*d / (a + s*d) in 1/1024: equal ambient and flash give 512. A tile
      // without flash gain gets the large ratio, which rounds to 0.
      const float ratio = d > 0 ? a / (s * d) : 10000.0f;
      state_.flashShare[r][c] = base::SaturateCast<uint16_t>(std::round(1024.0f / (ratio + 1.0f)));
      weights += w;
      ambient += w * a;
      flash += w * std::max(d, 0.0f);
    }
  }
  // Keeps the divisions below defined when there are no tiles or all weights are 0.
  weights = std::max(weights, 1e-6f);
  state_.centreWeightedPrediction = ambient / weights + s * flash / weights;
}

void AEFlashMetering::SlowSync(float s) {
  float faceAmbient = 0;
  float facePreflash = 0;
  float faceWeight = 0;
  const bool faces = ae_.preflashRecord.fdaeResults[kFaceWeight] != 0;
  // Without a face the three face inputs stay 0, and `faces` tells the slow-sync step so.
  if (faces) {
    RecomputeFlashOffFace();
    faceAmbient = OffLux(ae_.flashOffRecord.fdaeResults[kFaceLuminance]);
    facePreflash = PreLux(ae_.preflashRecord.fdaeResults[kFaceLuminance]);
    faceWeight = static_cast<float>(ae_.preflashRecord.fdaeResults[kFaceWeight]) / 1024.0f;
  }
  const float clock = static_cast<float>(ae_.clockRate);
  const uint32_t timing = ae_.frameAE.flashTiming[0];
  // Times are passed on in clock ticks: a timing of 400 us plus the slack is 5,000 us, or 120,000
  // ticks at 24 MHz.
  const float gap = clock * static_cast<float>(timing + kFlashTimingSlackUs) / 1.0e6f;
  const float maxFlash = static_cast<float>(ae_.mainFlashParams[kMaxIntegrationWord]);
  const float nominal = clock * kNominalFlashMs / 1000.0f;
  const float longest = clock * kLongestIntegrationMs / 1000.0f;
  float flashTime = 0;
  float integration = 0;
  int32_t gain = 0;
  bool decision = false;
  float centre = 0;
  float target = 0;
  float predicted = 0;
  float flashGain = 0;
  ae_.GetSlowSyncParameters(s, static_cast<int32_t>(ae_.mainFlashParams[kTarget]),
                            static_cast<int32_t>(ae_.mainFlashParams[kTarget]), faces, faceAmbient,
                            facePreflash, faceWeight, gap, maxFlash, nominal, longest, &flashTime,
                            &integration, &gain, &decision, &centre, &target, &predicted,
                            &flashGain);
  state_.flashTime = flashTime;
  state_.integration = integration;
  state_.gain = gain;
  state_.decision = decision;
  ae_.slowSyncFlag = decision;
  state_.centreWeightedPrediction = centre;
  // Replaces the prediction and working target only when slow sync was not chosen and a target
  // came back. Otherwise the values of the metering step that ran before remain.
  if (!decision && target >= 0) {
    ae_.predictedBrightness = predicted;
    ae_.mainFlashParams[kWorkingTarget] = base::SaturateCast<uint32_t>(target);
  }
}

void CAEAFE::GetBrightnessDiff(uint32_t km, uint16_t kp, bool valid, uint8_t flag, uint32_t value,
                               uint32_t diagnostic) {
  (void)flag;
  (void)value;
  // Stored even when the measurement is not valid; everything after the check then keeps its
  // earlier state.
  flashKm = km;
  flashKp = kp;
  if (!valid) return;
  AEFlashMetering metering(*this);
  // The 8.8 factors become plain multipliers: 384 is 1.5.
  const float fk = static_cast<float>(km) / 256.0f;
  const float fp = static_cast<float>(kp) / 256.0f;
  toneFactors[1] = 1.0f;
  // Tested before the metering mode, so a bright pre-flash frame uses the whole-scene form even
  // when face metering is selected.
  if (brightnessDiffThreshold < preflashRecord.luxMean) {
    metering.BrightScene(fk, fp);
  } else if (meteringMode != kFaceMetering) {
    metering.Tiles(fk, fp);
  } else {
    metering.Faces(fk, fp);
  }
  flashMetering.diagnosticValue = diagnostic;
  flashMetering.tuningAllowsSlowSync = metering.SlowSyncAllowed();
  // Slow sync needs both the tuning's permission and the enable flag. This comes after the
  // prediction above, because SlowSync may overwrite it. The other branch still supplies the
  // centre-weighted values.
  if (flashMetering.tuningAllowsSlowSync == 0 || slowSyncEnable == 0) {
    slowSyncFlag = 0;
    metering.CentreWeightedPrediction(fk * fp);
  } else {
    metering.SlowSync(fk * fp);
  }
}

void CAEAFE::InitFlashMeteringState() {
  // The length is that of the destination, so the default table must be at least as large.
  std::memcpy(flashMetering.gainMaps, kSlowSyncGainMaps.map, sizeof(flashMetering.gainMaps));
}

void CAEAFE::GetMainFlashBrightnessInfo(uint32_t* predicted, uint32_t* flashOnly) const {
  *predicted = base::SaturateCast<uint32_t>(predictedBrightness);
  *flashOnly = base::SaturateCast<uint32_t>(flashOnlyBrightness);
}

// Lux reads both values on each conversion, so a change applies from the next metering on.
void CAEAFE::SetLuxCalcParams(const q6isp::sLuxCalcParams* params) {
  luxCalcMultiplier = params->words[0];
  luxCalcShift = params->words[1];
}

// Only a request: GetBrightnessDiff also needs the tuning's permission before it runs the
// slow-sync step.
void CAEAFE::SetSlowSyncFlash(bool enable) { slowSyncEnable = enable; }

void CAEAFE::GetSlowSyncFlash(bool* enable) const { *enable = slowSyncEnable != 0; }

uint32_t CAEAFE::ReCalculateLODOffAverage(uint32_t previousAverage,
                                          const q6isp::sCIspFDProcDescr* descriptor,
                                          const uint32_t (*flashOffTiles)[kAEMaxTileColumns],
                                          uint32_t cropX, uint32_t cropY, uint32_t cropWidth,
                                          uint32_t cropHeight, uint32_t gridColumns,
                                          uint32_t gridRows, uint32_t maxWeight,
                                          uint32_t* weightSum) {
  return AEFlashMetering(*this).FlashOffFaceAverage(previousAverage, descriptor, flashOffTiles,
                                                    cropX, cropY, cropWidth, cropHeight,
                                                    gridColumns, gridRows, maxWeight, weightSum);
}
