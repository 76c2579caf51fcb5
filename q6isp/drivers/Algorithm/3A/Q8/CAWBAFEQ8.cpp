// The Q8 engine's per-frame procedure: take the frame's metadata, choose the lux inputs, run the
// scheme, and derive the colour matrix and the secondary outputs. The automatic scheme's white
// point moves at most 0.125 bins a frame (scaled by the frame rate) once start-up is over.
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"

namespace q6isp {
namespace {
// The board the image runs on: the photometer's tuning follows it.
constexpr uint32_t kBoardId = 174;

constexpr sAWBColorMatchingModel kMatchingModelDefault = {
    .a = {7761, 56417, -317},
    .b = {21081, -2348, 53785},
    .count = 2,
    .entry = {{74049, 65536, 65536}, {74561, 65536, 65536}, {}, {}},
};
constexpr sAWBListColorMatchingEntry kListEntryDefault = {
    74049, {7761, 56417, -317}, {21081, -2348, 53785}};
}  // namespace

CAWBAFEQ8::CAWBAFEQ8(const char* name, CObject* parent)
    : CAWBAFE(name, parent),
      photometerAssist_(new CAWBAFEPhotometerAssist(kBoardId)),
      photometer_(new sPhotometerAWBMetadata{}) {
  for (uint32_t i = 0; i < kBins; ++i) binCentre_[i] = static_cast<float>(2 * i + 1);
  InitialReset(true);
}

CAWBAFEQ8::~CAWBAFEQ8() {
  delete photometerAssist_;
  delete photometer_;
}

void CAWBAFEQ8::InitialReset(bool flag) {
  MinimalReset();
  CAWBAFE::InitialReset(flag);
  model_ = kMatchingModelDefault;
  listFlag_ = 0;
  listCount_ = 0;
  std::fill_n(list_, kModelEntries, kListEntryDefault);
  *photometer_ = sPhotometerAWBMetadata{};
  params_ = sAWBInternalParams{};
  std::memset(filteredHist_, 0, sizeof(filteredHist_));
  previousMixScore_ = 0;
  previousTint_ = 0;
}

void CAWBAFEQ8::MinimalReset() {
  CAWBAFE::MinimalReset();
  photometer_->newSample = 0;
  photometer_->sampleIndex = 0;
  photometer_->detectionValid = 0;
  photometer_->p = photometer_->q = photometer_->r = 0;
}

void CAWBAFEQ8::Process(const sMetaData* metadata) {
  if (metadata == nullptr) return;
  frameMeta = metadata;
  frameIn = LoadAWBFrameInputs(*metadata);
  frameChannel = frameIn.channel;
  digitalFlash_ = frameIn.digitalFlash;
  metaWord = frameIn.metaWord;
  frameCount = std::min<uint16_t>(frameCount + 1, startUpLimit);
  if (freezeAfterStartUp && frameCount > startUpLength) return;
  AdoptMasterWhitePoint(*metadata);
  TakeLuxInputs(*metadata);
  flashLock = (uint32_t{frameIn.lockRequest} != 0 && flashState == 3 &&
               frameIn.runFlag == frameIn.runFlagNext)
                  ? 1
                  : 0;
  if (flickerAWBEnable && photometer_->newSample) {
    const uint32_t slot = std::min<uint32_t>(photometer_->sampleIndex, kPhotometerSamples - 1);
    photometer_->brightness[slot] = static_cast<uint16_t>(
        std::lround(std::sqrt(static_cast<double>(uint16_t{frameIn.brightnessValue}) + 1.0)));
    photometerAssist_->updatePhotometerDetectionOutput(*photometer_);
  }
  const uint32_t exposureWord = frameIn.exposureWord[0];
  switch (scheme) {
    case kAWBSchemeAutomatic:
      stable = static_cast<uint8_t>(ComputeAWBGains(sceneLux, exposureWord));
      for (int i = 0; i < 3; ++i) manualGain[i] = static_cast<uint16_t>(wbGain[i]);
      break;
    case kAWBSchemeGrayworld:
      ProcessSchemeGrayworld(sceneLux);
      break;
    case kAWBSchemeTapToWB:
      ProcessSchemeTapToWB(sceneLux);
      break;
    case kAWBSchemeManual:
      sceneLux = frameIn.brightnessValue;
      ProcessSchemeManualWB(sceneLux);
      break;
    default:
      break;
  }
  InterpCCMfromBases(currentWP.x, currentWP.y, luxEstimate, ccm, ccmStrengthTuning,
                     ccm2DCoefficient, ccmDesatFactor);
  std::fill_n(secondGain, 3, 4096u);
  ProcessRawHistogram();
  ComputeAWBGainsGrayworld(128, 128);
  reportedCCT = static_cast<uint16_t>(newCCTEstimate);
  calculateRGBFromCCT(newCCTEstimate, rgbFromCCT);
  if (spatialCCMEnable) calculateSkinOnlyWBGain(sceneLux);
  wpAdopted = 0;
}

void CAWBAFEQ8::AdoptMasterWhitePoint(const sMetaData& /*meta*/) {
  if (!frameIn.adoptMasterWP || wpAdopted) return;
  const float x = frameIn.colorRatioX;
  const uint32_t n = std::clamp<uint32_t>(x2CCTCount, 1, kX2CCTEntries);
  const float lo = x2CCTLut[n - 1].x / 256.0f;
  const float hi = x2CCTLut[0].x / 256.0f;
  if (!(x > lo && x < hi)) return;
  frameCount = startUpLimit;
  wpAdopted = 1;
  const sAWBPoint point = {x, frameIn.colorRatioY};
  currentWP = targetWP = previousWP = point;
  wpFloat[0] = frameIn.daylightStrength;
  ComputeChannelGainsfromHistWP();
  newCCTEstimate = GetCCTFromColorRatio(x);
  photometer_->newSample = 0;
  photometer_->sampleIndex = 0;
  photometer_->sampleCount = 0;
  photometer_->detectionValid = 1;
  photometer_->p = frameIn.daylightStrength;
  photometer_->q = 0;
}

void CAWBAFEQ8::TakeLuxInputs(const sMetaData& /*meta*/) {
  const uint16_t brightness = frameIn.brightnessValue;
  if (frameCount <= startUpLength) {
    luxEstimate = 1.0f;
    sceneLux = sceneLuxLow = sceneLuxHigh = 1;
    luxWeighting[0] = 256;
    luxWeighting[1] = 180;
    if (frameIn.fastStart[0] || frameIn.fastStart[1]) {
      frameCount = startUpLength;
      return;
    }
    uint64_t product = 1;
    for (int i = 0; i < 4; ++i) product *= uint16_t{frameIn.exposureWord[i]};
    product >>= 16;
    if (frameCount == 1) {
      startExposure_ = product;
    } else if (product != startExposure_) {
      frameCount = startUpLength;
      // Fewer than three lux nodes have no band to compare with.
      if (weightMapCount >= 3 && brightness > luxNodes[weightMapCount - 3]) {
        sceneLux = brightness;
        luxEstimate = frameIn.luxEstimate;
        sceneLuxLow = brightness;
        sceneLuxHigh = frameIn.luxHigh;
      }
    }
    return;
  }
  if (flashState < 2) {
    sceneLux = brightness;
    luxEstimate = frameIn.luxEstimate;
    sceneLuxHigh = frameIn.luxHigh;
  } else {
    EstimateCurrentSceneLuxLevel();
  }
  luxWeighting[0] = frameIn.luxWeightingWord;
  const uint32_t two = uint32_t{frameIn.exposureWord[0]} * uint32_t{frameIn.exposureWord[1]};
  luxWeighting[1] = static_cast<uint32_t>(std::lround(two / 256.0));
}

void CAWBAFE::WeightMapForLux(float lux) {
  const int n = std::clamp<int>(weightMapCount, 1, kLuxNodes);
  const auto copy = [this](int k) { std::memcpy(workingWeightMap, weightMaps[k], kHistBins); };
  if (lux < luxNodes[0] || frameCount <= startUpLength) return copy(0);
  if (lux >= luxNodes[n - 1]) return copy(n - 1);
  int k = 0;
  while (k + 1 < n - 1 && lux >= luxNodes[k + 1]) ++k;
  // Equal nodes (a host table may repeat one) give the lower map.
  const float span = static_cast<float>(luxNodes[k + 1] - luxNodes[k]);
  const auto w = std::clamp(
      base::SaturateCast<int32_t>(awb::DivideOrZero((lux - luxNodes[k]) * 4096.0f, span)), 0, 4096);
  BlendWeightMaps(k, k + 1, w);
}

void CAWBAFE::BlendWeightMaps(int lower, int upper, int32_t w) {
  for (size_t i = 0; i < kHistBins; ++i) {
    const int32_t a = weightMaps[lower][i];
    const int32_t b = weightMaps[upper][i];
    int32_t entry = (a * (4096 - w) + b * w + 2048) >> 12;
    if (a != 0) entry = std::max(entry, 1);
    workingWeightMap[i] = static_cast<uint8_t>(std::clamp(entry, 0, 255));
  }
}

void CAWBAFEQ8::BuildProjectionPoints(float lux, sAWBProjectionPoint* points) {
  const float p = photometer_->p;
  if (flickerAWBEnable && p > 0 && flashState < 2) {
    for (size_t i = 0; i < kProjPoints; ++i) {
      const auto mix = [p](uint16_t a, uint16_t b) {
        return base::SaturateCast<uint16_t>(std::round((1 - p) * a + p * b + 0.5f));
      };
      points[i] = {mix(projPos[i].x, dayProjPos[i].x), mix(projPos[i].y, dayProjPos[i].y)};
    }
  } else {
    std::copy_n(projPos, kProjPoints, points);
  }
  const int n = weightMapCount;
  if (p <= 0 || n < 3) return;
  const float lo = luxNodes[n - 3];
  const float hi = luxNodes[n - 2];
  if (!(lux >= lo && lux < hi)) return;
  if (p >= 0.4f) {
    std::memcpy(workingWeightMap, weightMaps[n - 2], kHistBins);
    return;
  }
  const float share = std::pow(awb::DivideOrZero(lux - lo, hi - lo), 0.25f);
  BlendWeightMaps(n - 3, n - 2, base::SaturateCast<int32_t>(p / 0.4f * share * 4096.0f));
}

int CAWBAFEQ8::ComputeAWBGains(uint16_t lux, uint32_t exposureWord) {
  const float L = ComputeAmbientLuxLevel(lux);
  ambientLux_ = L;
  const float speed = std::clamp(7680.0f / std::max<uint16_t>(frameRate, 1), 0.25f, 2.0f);
  WeightMapForLux(L);
  sAWBProjectionPoint points[kProjPoints];
  BuildProjectionPoints(L, points);
  ComputeAWBChromaHistogram(static_cast<uint16_t>(L), exposureWord);
  if (sceneHintEnable) {
    for (size_t k = 0; k < kLuxNodes; ++k) {
      points[5 * k].x = points[5 * k + 4].x = snowSceneProjPosX[k];
    }
  }
  if (digitalFlash_) RunDigitalFlash(L, points);
  params_.lux = L;
  params_.flashMode = flashState & 1;
  params_.digitalFlash = digitalFlash_;
  ComputeAWBGainsCore(filteredHist_, points, params_);
  if (frameCount == startUpLimit && flashState < 2) {
    if (temporalCoherenceEnable) TemporalCoherenceGainFiltering(L);
    if (LimitWhitePointStep(speed)) return 1;
  }
  ComputeChannelGainsfromHistWP();
  currentWP = targetWP;
  newCCTEstimate = GetCCTFromColorRatio(targetWP.x);
  if (ccmDesatForSkinEnable) {
    ccmDesatFactor = 0.75f * calculateCCMDesatFactorForSkin(ccmDesatForSkinStrength, L, points) +
                     0.25f * ccmDesatFactor;
  }
  return 0;
}

// True when the new white point lies within the tolerance window of the current one: nothing
// moves. Otherwise the target is drawn to at most one step from the current point.
bool CAWBAFEQ8::LimitWhitePointStep(float speed) {
  uint32_t c = GetCCTFromColorRatio(targetWP.x);
  if (c >= 6500) c = 6500;
  c = std::max<uint32_t>(c, 2500);
  const float tx = std::clamp(targetWP.x - GetColorRatioXFromCCT(c + word100), 0.125f, 0.5f);
  float ty;
  if (c <= 4000) {
    const float t = (static_cast<float>(c) - 2500.0f) / 1500.0f;
    ty = 0.25f * t + 0.5f * (1 - t);
  } else {
    const float t = (static_cast<float>(c) - 4000.0f) / 2500.0f;
    ty = 0.125f * t + 0.25f * (1 - t);
  }
  const float step = speed * 0.125f;
  const float stepX = std::min(step, tx);
  const float stepY = std::min(step, ty);
  const float dx = targetWP.x - currentWP.x;
  const float dy = targetWP.y - currentWP.y;
  if (std::fabs(dx) <= tx && std::fabs(dy) <= ty) return true;
  if (std::fabs(dx) > tx) targetWP.x = currentWP.x + (dx > 0 ? stepX : -stepX);
  if (std::fabs(dy) > ty) targetWP.y = currentWP.y + (dy > 0 ? stepY : -stepY);
  return false;
}

void CAWBAFEQ8::RunDigitalFlash(float lux, const sAWBProjectionPoint* points) {
  // The search reads the unfiltered histogram and leaves it as it is.
  uint32_t* copy = freshHist_;
  sAWBInternalParams flash = params_;
  flash.lux = lux;
  flash.flashMode = flashState & 1;
  flash.enable = 1;
  flash.digitalFlash = 1;
  const sAWBPoint savedTarget = targetWP;
  ComputeAWBGainsCore(copy, points, flash);
  sAWBPoint core = flash.finalWP;
  sAWBPoint result = core;
  sAWBPoint flashPoint = core;
  if (flash.lux < 10) {
    targetWP = core;
    ComputeDigitalFlashAWB(copy, flash);
    flashPoint = digitalFlashWP_;
    static constexpr sTuningCurvePoint kBlend = {3, {0, 5, 10}, {256, 204, 0}};
    const float w = calculateWeightFromTuningTable(kBlend, base::SaturateCast<uint32_t>(flash.lux));
    result = {(1 - w) * core.x + w * flashPoint.x, (1 - w) * core.y + w * flashPoint.y};
  }
  oneFrameWP = result;
  digitalFlashPoint[0] = flash.rawWP;
  digitalFlashPoint[1] = core;
  digitalFlashPoint[2] = flashPoint;
  digitalFlashPoint[3] = result;
  targetWP = savedTarget;
}

}  // namespace q6isp
