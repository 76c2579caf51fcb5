// The frame's result: the record the capture line applies, the host's exposure section and the
// tile colours for tone mapping; the fixed-exposure and manual-exposure results of capture
// sequences, the gain of the frame between an integration change and its gain change, and the
// lux of a main-flash frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/common/fd_records.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEFDAssistQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"
#include "q6isp/wire/ctm_stats.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/os/environment.h"

using namespace q6isp;

namespace {

// Compared with the platform identifier to choose between two sets of flash curves.
constexpr uint32_t kBoardPlatform = 174;

// Without an environment the result is 0, which differs from kBoardPlatform and so selects the
// general flash curves.
uint32_t PlatformIdentifier() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

}  // namespace

// Fills the record first and the optional host and colour sections after it; a null pointer skips
// its section. The flash estimate must come first, because both the record and the host section
// read flashLux. FillUpdate consumes the status of currentUpdate, so a second call without a new
// update reports only the bits already in the record.
void CAEAFE::GetMetaData(const sMetaData* meta, sAEMetaDataExt* result,
                         wire::sCIspMetaDataSharedAE* host, const sFlashMetaData* flash,
                         wire::sCIspMetaDataSharedCTMStats* colour) {
  sAEMetaData& record = result->core;
  if (mainFlashActive != 0) EstimateFlashLux(&record);
  FillUpdate(record);
  FillBrightness(record, flash);
  FillCalibration(record, meta);
  if (host != nullptr) GetHostMetaData(meta, host);
  if (colour != nullptr) {
    colour->numTilesX = static_cast<uint16_t>(numTilesX);
    colour->numTilesY = static_cast<uint16_t>(numTilesY);
    // The tile count is capped at kAEMaxTiles, so a larger grid cannot run past the arrays.
    for (uint32_t i = 0; i < std::min(numTilesX * numTilesY, kAEMaxTiles); ++i) {
      colour->packedMeans[i] = packedTileMeans[i];
    }
  }
  const bool held = record.held != 0 || result->bracketHeld != 0;
  // Only an ordinary exposure change is remembered as pending. Flash frames, held frames and
  // manual exposures are left out, so LowlightSifrTurnoff does not take them for the state the
  // next frame follows.
  if (record.status != 0 && mainFlashActive == 0 && !held &&
      record.manualValue != kAEManualMarker) {
    pendingUpdate = currentUpdate;
    pendingUpdateValid = 1;
    // The frame number is cut to 16 bits and wraps from 65535 to 0.
    pendingUpdateFrame = static_cast<uint16_t>(updateInEffectFrame + 1);
  }
}

void CAEAFE::FillUpdate(sAEMetaData& record) {
  // Adds to the bits the caller has already set in the record; clearing the source next keeps the
  // same change from being reported twice.
  record.status |= currentUpdate.status;
  currentUpdate.status = ae_status::kNone;
  record.exposure = currentUpdate.exposure;
  record.analogGain = currentUpdate.analogGain;
  record.digitalGain = currentUpdate.digitalGain;
  record.vFrameSize = currentUpdate.vFrameSize;
  record.currentEIT = currentUpdate.EIT;
  record.hdrExposureRatio = hdrExposureRatio;
  record.evMinusRatio = static_cast<uint16_t>(evMinusRatio);
  record.sifrPresent = sifrMode != 0;
  record.sifrWeight = currentUpdate.sifrWeight;
  record.sifrRDOffset = currentUpdate.sifrRDOffset;
  record.sifrExposure = currentUpdate.sifrExposure;
  record.sifrAnalogGain = currentUpdate.sifrAnalogGain;
  record.sifrDigitalGain = currentUpdate.sifrDigitalGain;
  record.sifrOn = currentUpdate.sifrOn;
  record.sifrSkip = currentUpdate.sifrSkip;
  record.evMinusSettled = evMinusMoving == 0;
  record.splitPDOn = currentUpdate.splitPDOn;
  record.extraGain = currentUpdate.extraGain;
}

void CAEAFE::FillBrightness(sAEMetaData& record, const sFlashMetaData* flash) {
  record.flickerFreq = flickerFreq;
  // Adding 0.5 before the cast rounds to nearest, assuming a non-negative mean: 99.6 becomes 100.
  record.meanBrightness = base::SaturateCast<uint32_t>(rawMeanBrightness + 0.5f);
  record.luxEstimate = luxEstimate;
  record.lux = static_cast<uint16_t>(mainFlashActive != 0 ? flashLux : luxMean);
  record.luxLow = static_cast<uint16_t>(luxLow);
  record.luxHigh = static_cast<uint16_t>(luxHigh);
  record.flashLux[0] = static_cast<uint16_t>(ambientRecord.luxMean);
  record.flashLux[1] = static_cast<uint16_t>(flashOffRecord.luxMean);
  record.flashLux[2] = static_cast<uint16_t>(preflashRecord.luxMean);
  record.binningGain = binningGain;
  record.maxHighAGC = static_cast<uint16_t>(maxHighAGC);
  record.contextSwitchDecision = contextSwitch.decision;
  record.curSceneBrightnessEstimate = curSceneBrightnessEstimate;
  record.flashWeightedMean = flashLTMWeighted;
  record.isStable = isStable;
  record.atMaxGain = atMaxGain;
  record.settleFlag = contextSwitch.settleFlag;
  record.sceneBrightness = curSceneBrightnessEstimate;
  // The main-flash target is used only if flash data was passed and the main flash is active. The
  // bias and manual paths pass null, so they keep the normal target.
  record.targetBrightness = FlashTargetAsked(flash) ? mainFlashParams[0] : targetSceneBrightness;
  record.numTilesX = static_cast<uint16_t>(numTilesX);
  record.numTilesY = static_cast<uint16_t>(numTilesY);
  for (uint32_t r = 0; r < kAETileRows; ++r) {
    for (uint32_t c = 0; c < kAETileColumns; ++c)
      record.tileBrightness[r][c] = tileBrightness[r][c];
  }
  record.largestTileChange = largestTileChange;
  record.hostExposureBias = static_cast<uint16_t>(hostExposureBias);
  record.minTileBrightness = minTileBrightness;
  record.maxTileBrightness = maxTileBrightness;
  record.biasStep = biasStep;
  std::copy(std::begin(fdaeResults), std::end(fdaeResults), record.fdaeResults);
  record.meteringMode = static_cast<uint16_t>(meteringMode);
}

void CAEAFE::FillCalibration(sAEMetaData& record, const sMetaData* meta) {
  record.flickerDataStatus = flickerDataStatus;
  record.flickerDataCount = flickerDataCount;
  // The record takes the full count, but only the first two entries are copied; a reader must
  // apply the same limit of two.
  for (uint32_t i = 0; i < std::min<uint32_t>(flickerDataCount, 2); ++i) {
    record.flickerDataValues[i] = flickerDataValues[i];
    record.flickerDataA[i] = flickerDataA[i];
    record.flickerDataB[i] = flickerDataB[i];
  }
  record.luxCalcMultiplier = luxCalcMultiplier;
  record.luxCalcShift = luxCalcShift;
  std::copy(std::begin(pseudoYWeights), std::end(pseudoYWeights), record.pseudoYWeights);
  // The record's panorama ratio is the inverse of the host's.
  record.panoramaRatio =
      aeMode == 1 ? static_cast<uint16_t>(base::DivideOrZero(panoReferenceEIT * 256, lastEIT)) : 0;
  record.flashLTMEnabled = flashLTMEnabled;
  // The metadata is only tested for null here; the flash flag itself comes from frameAE. Other
  // frames get the neutral factor 1.0.
  const bool flashFrame = meta != nullptr && frameAE.flashFrame == 1;
  record.flashLTMFactor = flashFrame ? CalculateFlashLTMAdjustment() : 1.0f;
  record.flashToneFactor = toneFactors[0];
  for (uint32_t r = 0; r < kAETileRows; ++r) {
    for (uint32_t c = 0; c < kAETileColumns; ++c)
      record.centreWeights[r][c] = centerWeightFDAE[r][c];
  }
  record.fdaeValue = base::SaturateCast<uint32_t>(frameFdaeWeight);
  record.fdaeWords[0] = fdaeOutputs[0];
  record.fdaeWords[1] = fdaeOutputs[1];
}

// Tests only whether flash data is present; its contents are not read.
bool CAEAFE::FlashTargetAsked(const sFlashMetaData* flash) const {
  return flash != nullptr && mainFlashActive != 0;
}

// Copies the state into the host's section, narrowing several values to 8 or 16 bits. The lux is
// taken from flashLux under main flash, so EstimateFlashLux must have run before, as GetMetaData
// arranges.
void CAEAFE::GetHostMetaData(const sMetaData* meta, wire::sCIspMetaDataSharedAE* host) {
  const bool firstFlag = meta != nullptr && frameAE.firstFlag != 0;
  // Without the flag, the host's isStable is not written and keeps whatever value it had.
  if (firstFlag) host->isStable = isStable;
  host->flickerFreq = flickerFreq;
  host->flickerChanged = flickerChanged;
  host->curSceneBrightnessEstimate = curSceneBrightnessEstimate;
  host->targetSceneBrightness = targetSceneBrightness;
  host->lux = mainFlashActive != 0 ? flashLux : luxMean;
  host->centreMean = sceneDynamicResults.centreMean;
  host->weightedRegionMean = sceneDynamicResults.weightedRegionMean;
  host->frameMean = sceneDynamicResults.frameMean;
  host->brightRegionWeightBase = sceneDynamicResults.brightWeightBase;
  host->brightRegionMask = sceneDynamicResults.brightRegionMask;
  const uint32_t tiles = std::min(numTilesX * numTilesY, kAEMaxTiles);
  for (uint32_t i = 0; i < tiles; ++i) {
    // Turns the flat index into row and column: with 16 tiles per row, i = 35 is row 2, column 3.
    // A zero numTilesX makes the tile count 0, so the loop does not run and nothing is divided by
    // it.
    host->tileWeight[i] = static_cast<uint8_t>(sceneDynamicWeights[i / numTilesX][i % numTilesX]);
  }
  host->exposureMode = exposureMode;
  host->frameLengthUsed = frameLengthUsed;
  host->atMaxFrameSize = atMaxFrameSize;
  host->atMaxGain = atMaxGain;
  host->hostExposureBias = static_cast<uint16_t>(hostExposureBias);
  host->meteringMode = static_cast<uint16_t>(meteringMode);
  host->numTilesX = static_cast<uint8_t>(numTilesX);
  host->numTilesY = static_cast<uint8_t>(numTilesY);
  host->tileMatrix = tilesMatrixMetaData;
  WriteTileMatrix(host, tiles);
  host->lastEIT = lastEIT;
  host->prevSceneBrightness = prevSceneBrightness;
  host->aeMode = static_cast<uint16_t>(aeMode);
  // An EIT of twice the panorama reference gives 512 here and 128 in the record's ratio.
  host->panoRatio = static_cast<uint16_t>(base::DivideOrZero(lastEIT * 256, panoReferenceEIT));
  host->panoReferenceEIT = panoReferenceEIT;
  host->roundedMeanBrightness = base::SaturateCast<uint32_t>(rawMeanBrightness + 0.5f);
  host->largestTileChange = largestTileChange;
  host->luxLow = luxLow;
  host->luxHigh = luxHigh;
  WriteFlickerData(host);
  WriteFaceHostMetaData(host);
}

// Writes the tile brightness row by row and, under a debug flag, appends the face-exposure
// histogram behind it in the same array.
void CAEAFE::WriteTileMatrix(wire::sCIspMetaDataSharedAE* host, uint32_t tiles) const {
  // Cleared before the early returns, so entries that are not written read as 0 rather than as old
  // data.
  std::memset(host->tileBrightness, 0, sizeof host->tileBrightness);
  if (tilesMatrixMetaData == 0) return;
  for (uint32_t i = 0; i < tiles; ++i) {
    host->tileBrightness[i] = static_cast<uint16_t>(tileBrightness[i / numTilesX][i % numTilesX]);
  }
  // With the histogram debug flag, the face-exposure histogram follows the tiles in the area.
  const sCAEFDExposureBlock* block = FaceExposureBlockOf(fdaeState);
  // Needs the flag, a face block and at most 511 tiles; otherwise the space behind the tiles stays
  // 0.
  if ((aeDebugFlags & fdae_debug::kHistogramCopy) == 0 || tiles > 511 || block == nullptr) return;
  const uint32_t* histogram = block->state.histogram;
  const uint32_t maximum = *std::max_element(histogram, histogram + 256);
  // Copies fewer than 256 bins if the tiles leave less room than that.
  const uint32_t values = std::min<uint32_t>(256, wire::sCIspMetaDataSharedAE::kTiles - tiles);
  for (uint32_t k = 0; k < values; ++k) {
    const uint64_t v = histogram[k];
    // Counts beyond 16 bits are scaled to 10 bits of the largest.
    const uint64_t scaled = maximum >= 65536 ? v * 1024 / maximum : v;
    host->tileBrightness[tiles + k] = static_cast<uint16_t>(scaled);
  }
}

void CAEAFE::WriteFlickerData(wire::sCIspMetaDataSharedAE* host) const {
  // The order and widths of these fields are the byte layout the host receives: 20 bytes without
  // padding. The assertion catches a size mismatch but not a swapped order. Starting from zero
  // leaves the entries of missing flicker data at 0.
  struct {
    uint32_t values[2];
    uint16_t a[2];
    uint16_t b[2];
    uint32_t status;
  } data{};
  static_assert(sizeof data == sizeof host->flicker);
  for (uint32_t i = 0; i < std::min<uint32_t>(flickerDataCount, 2); ++i) {
    data.values[i] = flickerDataValues[i];
    data.a[i] = flickerDataA[i];
    data.b[i] = flickerDataB[i];
  }
  data.status = flickerDataStatus;
  std::memcpy(host->flicker, &data, sizeof data);
}

// Works out a gain for the old integration time that lands halfway between the old and the new
// exposure, so brightness moves in two smaller steps. It acts only if the result reports an
// integration change and metadata is present.
void CAEAFE::GetIntermediateGain(const sMetaData* meta, sAEMetaData* result) {
  if ((result->status & ae_status::kIntegrationBit) == 0 || meta == nullptr) return;
  const sAEMetaData& frame = frameAE;
  const float i0 = static_cast<float>(frame.exposure);
  // The old exposure includes the analogue, isp and digital gains, while the new one below counts
  // analogue gain only.
  const float old = (static_cast<float>(frame.analogGain) / 256.0f * i0) *
                    static_cast<float>(frame.ispGain) / 256.0f *
                    static_cast<float>(frame.digitalGain) / 256.0f;
  const float next =
      static_cast<float>(result->analogGain) / 256.0f * static_cast<float>(result->exposure);
  const float m = std::trunc((old + next) * 0.5f);
  // The mean must exceed the old time, as otherwise the gain would be 1 or less. Written as a
  // negation, the test also returns when m is not a number.
  if (!(m > i0)) return;
  result->status |= ae_status::kIntermediateGain;
  // With an old exposure of 1000 at a total gain of 2 and a new one of 4000, the mean is 3000 and
  // the gain 768.
  const uint64_t gain =
      std::min<uint64_t>(base::SaturateCast<uint64_t>(m * 256.0f / i0), maxHighAGC);
  result->intermediateGain = static_cast<uint16_t>(gain);
  result->intermediateEIT = ((gain * frame.exposure) >> 8) * evMinusRatio >> 8;
}

// Predicts the lux under main flash from the preflash and ambient measurements: the difference
// between them, scaled by ratio, level and a weight, is added to the ambient value. The result
// goes to the member as well as the record, since the later steps of GetMetaData read the member.
void CAEAFE::EstimateFlashLux(sAEMetaData* result) {
  const float f = flashSequence.flashLux;
  const float a = flashSequence.ambientLux;
  // The shift drops the fraction, so a ratio of 640 counts as 2 and not 2.5.
  const float r = static_cast<float>(flashSequence.ratio >> 8);
  const float n = flashSequence.level;
  uint32_t lux = 0;
  float d = 0;
  // A preflash reading below ambient shows no contribution from the flash, so the stored ambient
  // value is used and no preflash correction follows.
  if (f < a) {
    lux = flashSequence.ambientLuxValue;
  } else if (flashLTMEnabled == 0) {
    lux = base::SaturateCast<uint32_t>(a + (f - a) * r * n * 0.8f + 0.5f);
    d = (f - a) * r * n * 0.8f;
  } else {
    // The weight falls as ambient light grows: 1 below 10, down to 0.3 at 20, level up to 800,
    // then down to 0 at 1000 and beyond. At an ambient of 15 it is 0.65; with a difference of 10,
    // ratio 4 and level 1, d is 26 and the lux 41.
    float w = 0;
    if (a < 10) {
      w = 1.0f;
    } else if (a < 20) {
      w = 1.0f - 0.7f * (a - 10) / 10;
    } else if (a < 800) {
      w = 0.3f;
    } else if (a < 1000) {
      w = 0.3f - 0.3f * (a - 800) / 200;
    }
    d = (f - a) * r * n * w;
    lux = base::SaturateCast<uint32_t>(a + d + 0.5f);
    if (PlatformIdentifier() == kBoardPlatform) {
      lux = base::SaturateCast<uint32_t>(std::max(0.3f * static_cast<float>(lux % 65536), f));
    }
  }
  // If preflash samples were counted, this replaces the lux from the branches above, including the
  // board's own value. It starts again from d, which that board step leaves unchanged.
  if (f >= a && flashSequence.count >= 1) {
    // The brighter of the two samples sets the weight.
    const float l = std::max(LuxOf(static_cast<float>(flashSequence.brightness[0]),
                                   flashSequence.binning[0], flashSequence.eit[0]),
                             LuxOf(static_cast<float>(flashSequence.brightness[1]),
                                   flashSequence.binning[1], flashSequence.eit[1]));
    // With d = 26, ambient 15 and l = 70 on the general curve, the weight is 0.65 and the lux
    // becomes 32.
    lux = base::SaturateCast<uint32_t>(d * PreflashWeight(l) + a + 0.5f);
  }
  flashLux = lux;
  result->lux = static_cast<uint16_t>(lux);
}

// Two falling curves of straight pieces that meet at their break points, so a small change in l
// cannot make the lux jump. If a break point changes, the start value of the next piece must
// follow. On the general curve l = 200 gives 0.2.
float CAEAFE::PreflashWeight(float l) {
  if (PlatformIdentifier() == kBoardPlatform) {
    if (l < 5) return 1.0f;
    if (l < 10) return 1.0f - 0.7f * (l - 5) / 5;
    if (l < 20) return 0.3f - 0.15f * (l - 10) / 10;
    if (l < 100) return 0.15f - 0.1f * (l - 20) / 80;
    return 0.05f;
  }
  if (l < 40) return 1.0f;
  if (l < 100) return 1.0f - 0.7f * (l - 40) / 60;
  if (l < 300) return 0.3f - 0.2f * (l - 100) / 200;
  return 0.1f;
}

// Builds a result for a biased EIT if hold is set; otherwise it repeats the current exposure
// without reporting a change.
void CAEAFE::GetMetaDataExpBias(const sMetaData* meta, uint64_t eit, sAEMetaDataExt* result,
                                wire::sCIspMetaDataSharedAE* host,
                                wire::sCIspMetaDataSharedCTMStats* colour, bool hold) {
  aeHold = hold;
  if (hold) {
    // The limits used by the clamp and the split belong to a configuration, so a switch must be
    // made before either of them.
    if (result->core.configuration != activeConfiguration) {
      UpdateEITBoundaries(result->core.configuration);
    }
    // The bias has 8 fractional bits, so t is the target times 256. Dividing by evMinusRatio,
    // which has 8 as well, gives a plain target that already allows for that ratio. A bias of 512
    // on an EIT of 1000 gives 2000; at a ratio of 128 it gives 4000, which ComputeEIT below brings
    // back to 2000.
    const uint64_t t = uint64_t{evBiasRelative} * eit;
    uint64_t target = evMinusEnable != 0
                          ? base::DivideOrZero(t & ~uint64_t{0xFF}, uint64_t{evMinusRatio})
                          : t >> 8;
    target = ClampToReach(target);
    SplitTarget(target, &currentUpdate);
    currentUpdate.status |= ae_status::kIntegration;
    currentUpdate.EIT = ComputeEIT(&currentUpdate, evMinusRatio);
  } else {
    // Both status words are cleared because FillUpdate combines them. The total is then 0, and
    // GetMetaData does not store a pending update.
    currentUpdate.status = ae_status::kNone;
    result->core.status = ae_status::kNone;
  }
  // Must come before GetMetaData, which reads bracketHeld to decide whether the update becomes
  // pending.
  ClearBracketing(result);
  GetMetaData(meta, result, host, nullptr, colour);
}

// Resets the bracketing and fixed-frame part of the result so that nothing from an earlier use of
// the buffer remains. It leaves core, manualValues and sifrValue alone. Every field here becomes
// 0, fixedFrameMinusOne included.
void CAEAFE::ClearBracketing(sAEMetaDataExt* result) {
  result->bracketingMode = 0;
  result->bracketHeld = 0;
  result->bracketFlag = 0;
  result->copiedValue = 0;
  result->frameCount = 0;
  result->zero = 0;
  result->marker = 0;
  result->fixedFrameExposure = 0;
  std::memset(result->fixedFrameValue, 0, sizeof result->fixedFrameValue);
  std::memset(result->fixedFrameZero, 0, sizeof result->fixedFrameZero);
  std::memset(result->fixedFrameMinusOne, 0, sizeof result->fixedFrameMinusOne);
  std::memset(&result->records, 0, sizeof result->records);
}

// Applies a given time and gains instead of a target, writing them straight into currentUpdate
// without the region split. The frame length comes from the requested rate or, if there is none,
// from the exposure.
void CAEAFE::GetMetaDataExpManual(const sMetaData* meta, sAEMetaDataExt* result,
                                  const CAEManualExposureGainSet* manual,
                                  wire::sCIspMetaDataSharedAE* host,
                                  wire::sCIspMetaDataSharedCTMStats* colour,
                                  const SensorConfigParams* sensor) {
  if (result->core.configuration != activeConfiguration) {
    UpdateEITBoundaries(result->core.configuration);
  }
  // A frame rate of 0 leaves the frame length free; the set's last two words are copied.
  uint32_t rate = manual->frameRate;
  uint64_t timeUs = manual->integrationTime;
  uint64_t longestUs = 0;
  if (rate != 0) {
    // The upper bound is raised to at least the lower one, because std::clamp requires ordered
    // bounds.
    rate = std::clamp<uint32_t>(rate, sensor->minFrameRate,
                                std::max(sensor->minFrameRate, sensor->maxFrameRate));
    // The rate has 8 fractional bits: 30 frames per second is 7680 and gives 33333 microseconds,
    // which also caps the exposure time.
    longestUs = base::DivideOrZero(uint64_t{256000000}, uint64_t{rate});
    timeUs = std::min(timeUs, longestUs);
  }
  const uint64_t clock = sensor->clockRate;
  // Double precision keeps the product of time and clock exact to the tick, where a float would
  // lose digits; 0.5 rounds to nearest.
  const uint64_t ticks = base::SaturateCast<uint64_t>(
      static_cast<double>(timeUs) * static_cast<double>(clock) / 1000000.0 + 0.5);
  // A fixed rate must leave more than 16085 microseconds of the frame beyond the exposure. At
  // 33333 per frame, a time of 17247 still allows sifr and 17248 does not.
  const bool sifr = frameAE.sifrPresent != 0 && (rate == 0 || timeUs + 16085 < longestUs);
  EITUpdateParams& update = currentUpdate;
  uint64_t line = sensor->lineLength;
  if (sifr) {
    // A quarter of the main time, the same ratio that SetParamsToMeetTargetEIT uses, cut to the
    // lines between the blanking and the offset.
    update.sifrExposure = static_cast<uint32_t>(std::min<uint64_t>(
        ticks / 4, SaturatingLines(sensor->sifrRDOffset, sensor->blankingLines) * line));
    update.sifrRDOffset = fixedSifrRDOffset;
    update.splitPDOn = 0;
  } else {
    update.sifrExposure = 0;
    update.sifrRDOffset = 0;
    // sifr and split PD exclude each other, so split PD is on only in this branch. It also changes
    // the line length, which must be settled before the frame is counted in lines.
    update.splitPDOn = ActiveSupportsSplitPD();
    if (update.splitPDOn != 0) line = sensor->splitPDLineLength;
  }
  uint64_t lines = 0;
  if (rate != 0) {
    // Ticks per frame divided by ticks per line: a clock of 400000000 at rate 7680 gives 13333333
    // ticks, or 3333 lines of 4000.
    lines = base::DivideOrZero(base::DivideOrZero(clock * 256, uint64_t{rate}), line);
  } else {
    const uint64_t slowest =
        base::DivideOrZero(base::DivideOrZero(clock * 256, uint64_t{sensor->minFrameRate}), line);
    // The frame grows with the exposure, is at least minFrameLines, and is finally cut to the
    // length at the slowest rate, which wins over the other two.
    lines = std::min(std::max(sensor->sifrRDOffset + base::DivideOrZero(ticks, line),
                              uint64_t{sensor->minFrameLines}),
                     slowest);
  }
  update.analogGain = manual->analogGain;
  update.digitalGain = manual->digitalGain;
  update.exposure = static_cast<uint32_t>(ticks);
  update.sifrAnalogGain = sifr ? manual->analogGain : 0;
  update.sifrDigitalGain = sifr ? manual->digitalGain : 0;
  update.vFrameSize = static_cast<uint32_t>(lines);
  update.sifrSkip = 0;
  update.sifrOn = sifr;
  update.EIT = ComputeEIT(&update, evMinusRatio);
  update.status |= ae_status::kIntegration;
  // Brings the members for line length and frame heights in step with the choice made above, as
  // later exposure calculations read them.
  FollowSplitPD(update.splitPDOn != 0);
  ClearBracketing(result);
  // Set before GetMetaData so that its marker test keeps this exposure from being stored as a
  // pending update.
  result->core.manualValue = kAEManualMarker;
  result->manualValues[0] = manual->exposureTimeUs;
  result->manualValues[1] = manual->frameLength;
  // Written only with sifr; otherwise the field keeps its earlier value, since ClearBracketing
  // does not touch it.
  if (sifr) result->sifrValue = manual->exposureTimeUs;
  GetMetaData(meta, result, host, nullptr, colour);
}

// Sets the same three members that splitPDToggleControl switches, and they must change together
// because the heights are counted in lines of that width. Without split PD support they stay as
// they are.
void CAEAFE::FollowSplitPD(bool splitPD) {
  if (!ActiveSupportsSplitPD()) return;
  const sEITParams& configuration = eitParams[activeConfiguration];
  if (splitPD) {
    virtFrmWidth = configuration.splitPDLineLength;
    virtFrmHeight = splitPDFrameHeight;
    maxVirtFrmHeight = splitPDMaxFrameHeight;
  } else {
    virtFrmWidth = configuration.virtFrmWidth;
    virtFrmHeight = modeFrameHeight;
    maxVirtFrmHeight = modeMaxFrameHeight;
  }
}
