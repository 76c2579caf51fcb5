// The infrared engine's frame: it measures the brightness (a face's when there is one) and steps
// its integration time and gain towards the target within the projector's and the frame's limits.
// Both forms of the target split come here and ignore their target.
#include <algorithm>
#include <span>

#include "base/arithmetic.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEIRQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ir_exposure_rules.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace {

// Runs the infrared exposure loop in two halves that share `irAEMetaData`.
// `EstimateCurrentBrightness` turns tile statistics into brightness and, for frames that count as
// measured, records the exposure and the metered value. `SetParamsToMeetTargetEITForIR` then
// scales that exposure by target over brightness, splits it into integration and gains for the
// engine mode, and fills the sensor update. The measuring half has to run first, since the
// stepping half starts from the recorded `eitUs`; on unmeasured frames it continues from the
// previous split.
constexpr uint64_t kMicrosPerSecond = 1'000'000;
constexpr uint32_t kUnity = 256;
/// A projector frame needs this much of its frame after the integration.
constexpr uint32_t kProjectorGapUs = 16'500;
constexpr uint16_t kStatusProjectorHold = 1'116;
constexpr uint16_t kStatusProjectorChange = 1'118;
// Both section sizes are in bytes and must match the layout of the statistics block, because
// `Histogram` finds its data by adding them up.
constexpr uint32_t kChromaHistogramBytes = 16'384;
/// The optional section between the chroma and the raw histograms.
constexpr uint32_t kSection1Bytes = 3'072;

/// Engine modes of the face-identification flows.
enum IrMode : uint32_t {
  // Modes not listed here take the default case of `calculateNextSettings`, which switches the
  // projector on and off by itself.
  kFaceDetectAE = 2,
  kProjectorHold = 3,
  kProjectorCapture = 4,
  kProjectorPrepare = 5,
  kCoachedHold = 6,
  kCoachedFlood = 7,
  kProjectorLocked = 8,
};

uint32_t LinesFor(uint64_t ticks, uint32_t width) {
  return static_cast<uint32_t>(base::DivideOrZero(ticks, uint64_t{width}));
}

}  // namespace

// Without tile statistics the old tile values stay and are averaged again. The filtered averages
// and the lux are updated on every call, the infrared record just for measured frames.
void CAEAFEIR::EstimateCurrentBrightness() {
  prevSceneBrightness = curSceneBrightnessEstimate;
  if (tileStatistics != nullptr) {
    minTileBrightness = 0xFFFFFFFF;
    maxTileBrightness = 0;
    largestTileChange = 0;
    // The bounds keep the writes inside the fixed maps, while the index still steps by the full
    // `numTilesX`, so cutting off columns does not shift the following rows.
    for (uint32_t r = 0; r < numTilesY && r < kAEMaxTileRows; ++r) {
      for (uint32_t c = 0; c < numTilesX && c < kAEMaxTileColumns; ++c) {
        const q6isp::_TILE_Stat_Elem& tile = tileStatistics[r * numTilesX + c];
        // The weights are in 1/1024. With weights 256, 512 and 256, sums 1000, 2000 and 1000 and a
        // count of 10, the weighted sum is 1,536,000, then 1500, and the brightness 150. The
        // 64-bit products keep large sums from overflowing.
        const uint64_t sum = uint64_t{pseudoYWeights[0]} * uint32_t{tile.red[0]} +
                             uint64_t{pseudoYWeights[1]} * uint32_t{tile.green[0]} +
                             uint64_t{pseudoYWeights[2]} * uint32_t{tile.blue[0]};
        const uint32_t brightness = static_cast<uint32_t>(
            base::DivideOrZero(sum / 1024, uint64_t{uint32_t{tile.count[0]}}));
        const uint32_t previous = tileBrightness[r][c];
        // The old value has to be saved before the tile is overwritten; the largest change is
        // taken from the same pair.
        prevTileBrightness[r][c] = previous;
        tileBrightness[r][c] = brightness;
        minTileBrightness = std::min(minTileBrightness, brightness);
        maxTileBrightness = std::max(maxTileBrightness, brightness);
        largestTileChange =
            std::max(largestTileChange,
                     brightness > previous ? brightness - previous : previous - brightness);
      }
    }
  }
  float mean = 0;
  float low = 0;
  float high = 0;
  CalculateAverageBrightness(mean, low, high);
  FilterBrightness(mean, low, high);
  ComputeLux();
  // At least 1, so a black scene still gives a usable brightness when there is no face to meter.
  curSceneBrightnessEstimate =
      std::max<uint32_t>(1, ComputedWeightedSum(tileBrightness, tileWeights));

  const uint32_t strobe = frameAE.strobeType;
  const bool measured =
      (strobe == kStrobeNone || strobe == kStrobeProjector) && frameAE.faceSuppress == 0;
  // If this is skipped, the record keeps its last measurement, and the lines below publish that
  // target and brightness again. If it runs, the target is the engine's own input target handed
  // back.
  if (measured) fdIrAE(tileBrightness, tileWeights, Histogram(), &irAEMetaData);
  inputTargetBrightness = irAEMetaData.targetBrightness;
  targetSceneBrightness = irAEMetaData.targetBrightness;
  meteredBrightness = irAEMetaData.brightnessUsed;
}

const uint32_t* CAEAFEIR::Histogram() const {
  // Null means no raw histogram, which is reported as a percentile of -1.
  if (statistics == nullptr || statistics->hist1Enable == 0) return nullptr;
  // A section takes up room just when it is enabled. From a base of 4,096 with chroma and the
  // optional section on and no luma sums, the offset is 4,096 + 16,384 + 3,072 = 23,552 bytes.
  uint32_t offset = statistics->miscAreaOffset;
  if (statistics->lumaRowSumEnable != 0) offset += statistics->lumaRows;
  if (statistics->lumaColumnSumEnable != 0) offset += statistics->lumaColumns;
  if (statistics->colorHistEnable != 0) offset += kChromaHistogramBytes;
  if (statistics->hist0Enable != 0) offset += kSection1Bytes;
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const std::byte*>(statistics) + offset);
}

void CAEAFEIR::fdIrAE(const uint32_t (*tiles)[kAEMaxTileColumns],
                      const uint32_t (*weights)[kAEMaxTileColumns], const uint32_t* histogram,
                      sAEIRMetaData* record) {
  (void)tiles;
  (void)weights;
  // The final step works on `irAEMetaData` and not on `record`, so `record` has to be that same
  // object, as it is in the call above; otherwise the window filled in here would not be seen.
  record->frameRate = static_cast<uint16_t>(VsizeToFrameRate(frameAE.vFrameSize));
  if (statistics != nullptr) {
    record->statsWindow[0] = statistics->tileOriginX;
    record->statsWindow[1] = statistics->tileOriginY;
    record->statsWindow[2] = statistics->tileRegionWidth;
    record->statsWindow[3] = statistics->tileRegionHeight;
  }
  const uint32_t integrationUs = ExposureToExpTimeUS(frameAE.exposure);
  record->measuredIntegration = integrationUs;
  // The next setting starts as the measured one and stays so until `SplitAgainst` replaces it.
  record->nextIntegration = integrationUs;
  record->nextAnalogGain = frameAE.analogGain;
  record->nextDigitalGain = frameAE.digitalGain;
  // EIT over exposure is the total gain, so this is the integration time at unity gain. An
  // exposure of 48,000 ticks lasting 2,000 µs with an EIT of 96,000 gives 4,000 µs. The zero test
  // avoids dividing by 0.
  record->eitUs = frameAE.exposure == 0
                      ? 0.0f
                      : static_cast<float>(lastEIT) * static_cast<float>(integrationUs) /
                            static_cast<float>(frameAE.exposure);
  computeIRExposureParameters(histogram);
}

void CAEAFEIR::computeIRExposureParameters(const uint32_t* histogram) {
  sAEIRMetaData& record = irAEMetaData;
  record.histogramPercentile =
      histogram == nullptr
          ? -1
          : q6isp::ae::HistogramPercentile90(std::span<const uint32_t, q6isp::ae::kIrHistogramBins>(
                histogram, q6isp::ae::kIrHistogramBins));
  // The first face in statistics coordinates: the detector's rectangle scaled by the block's
  // 16.16 factors, a negative position clipped to 0.
  int32_t face[4] = {-1, -1, -1, -1};
  if (faceCount != 0 && statistics != nullptr) {
    // For example, a prescale of 65,536 with a shift of 1 gives 32,768, one half in 16.16, so a
    // detector position of 640 becomes 320.
    const uint64_t scaleX = uint32_t{statistics->preScaleH} >> statistics->shiftH;
    const uint64_t scaleY = uint32_t{statistics->preScaleV} >> statistics->shiftV;
    const uint32_t* first = faces[0];
    face[0] = static_cast<int32_t>(first[0] * scaleX >> 16);
    face[1] = static_cast<int32_t>(first[1] * scaleY >> 16);
    face[2] = static_cast<int32_t>(first[2] * scaleX >> 16);
    face[3] = static_cast<int32_t>(first[3] * scaleY >> 16);
    face[0] = std::max(face[0], 0);
  }
  // A face replaces the scene brightness entirely, with no blending. Just the first face is
  // metered, however many were found.
  if (faceCount != 0) {
    const uint32_t offset[2] = {record.statsWindow[0], record.statsWindow[1]};
    const uint32_t size[2] = {record.statsWindow[2], record.statsWindow[3]};
    const sCAEIRGeometry grid{q6isp::ae::kIrTileRows, q6isp::ae::kIrTileColumns};
    record.faceAverage =
        static_cast<int32_t>(calculateFaceAverage(tileBrightness, face, offset, size, &grid));
    record.brightnessUsed = static_cast<uint32_t>(record.faceAverage);
  } else {
    record.faceAverage = -1;
    record.brightnessUsed = curSceneBrightnessEstimate;
  }
  record.sceneBrightness = curSceneBrightnessEstimate;
  record.targetBrightness = inputTargetBrightness;
  for (int r = 0; r < q6isp::ae::kIrTileRows; ++r) {
    for (int c = 0; c < q6isp::ae::kIrTileColumns; ++c) record.tiles[r][c] = tileBrightness[r][c];
  }
  record.faceCount = std::min<uint32_t>(faceCount, kFaces);
  for (int i = 0; i < 4; ++i) record.firstFace[i] = face[i];
}

uint32_t CAEAFEIR::calculateFaceAverage(const uint32_t (*tiles)[kAEMaxTileColumns],
                                        const int32_t* face, const uint32_t* windowOffset,
                                        const uint32_t* windowSize,
                                        const sCAEIRGeometry* geometry) const {
  (void)geometry;
  // The pointer to rows is viewed as the complete map, so the caller must pass an array with all
  // `kAEMaxTileRows` rows.
  const uint32_t(&grid)[kAEMaxTileRows][kAEMaxTileColumns] =
      *reinterpret_cast<const uint32_t(*)[kAEMaxTileRows][kAEMaxTileColumns]>(tiles);
  return q6isp::ae::FaceTileAverage(
      grid, {face[0], face[1], face[2], face[3]}, static_cast<int32_t>(windowOffset[0]),
      static_cast<int32_t>(windowOffset[1]), windowSize[0], windowSize[1]);
}

uint32_t CAEAFEIR::ProjectorLimitUs() const { return frameAE.projectorLimitUs; }

// `eit256` is microseconds times an 8.8 gain. The result goes into the record, and `eitUs` becomes
// the start of the next step unless a measured frame replaces it: 2,000 µs at gain 512 stores
// 4,000.
void CAEAFEIR::SplitAgainst(uint64_t eit256, uint32_t limit, uint32_t minimum) {
  const q6isp::ae::IrSetting setting =
      q6isp::ae::SplitIrExposure(eit256, limit, minimum, maxHighAGC);
  sAEIRMetaData& record = irAEMetaData;
  record.nextIntegration = setting.integrationUs;
  record.nextAnalogGain = setting.analogGain;
  record.nextDigitalGain = setting.digitalGain;
  record.eitUs =
      static_cast<float>(setting.integrationUs) * static_cast<float>(setting.analogGain) / 256.0f;
}

void CAEAFEIR::calculateNextSettings() {
  sAEIRMetaData& record = irAEMetaData;
  // From an `eitUs` of 2,000 the previous value is 512,000; a target of 60 against a brightness of
  // 40 makes the next one 768,000, or 3,000 µs at unity gain. A brightness of 0 counts as 1 to
  // avoid dividing by 0.
  const uint64_t previous = base::SaturateCast<uint64_t>(record.eitUs * 256.0f);
  const uint64_t next =
      previous * record.targetBrightness / std::max<uint32_t>(record.brightnessUsed, 1);
  const uint32_t lt = std::min(record.longestIntegration, maxIntegrationTimeUs);
  // The projector limit can only tighten the general one, so `lp` never exceeds `lt`. With no
  // configured minimum, a fifth of the projector limit serves: 800 µs for 4,000.
  const uint32_t lp = std::min(lt, ProjectorLimitUs());
  const uint32_t lmin = minIntegrationTime[0] != 0 ? minIntegrationTime[0] : ProjectorLimitUs() / 5;
  const bool projector = frameAE.strobeType == kStrobeProjector;

  switch (aeMode) {
    case kFaceDetectAE:
      // A projector frame's brightness does not drive the exposure in this mode: the previous
      // exposure is just split again under the projector limit.
      if (projector) {
        SplitAgainst(previous, lp, lmin);
      } else {
        SplitAgainst(next, lt, lmin);
      }
      record.projectorPower = 0;
      break;
    case kProjectorHold:
    case kCoachedHold:
    case kCoachedFlood:
    case kProjectorLocked:
      // The reverse of face detection: here the exposure is stepped on projector frames and held
      // on the others.
      SplitAgainst(projector ? next : previous, lp, lmin);
      if (aeMode == kCoachedHold || aeMode == kCoachedFlood) forcedProjector = 1;
      if (aeMode == kCoachedFlood) forcedFlood = 1;
      record.projectorPower = record.projectorLevels[0];
      break;
    case kProjectorCapture:
      if (projector) {
        // The projector frame's own setting, for the frame that follows.
        const q6isp::ae::IrSetting setting = q6isp::ae::SplitIrExposure(next, lp, lmin, maxHighAGC);
        // Kept apart from the record, which is why `SplitAgainst` is not used for it. The record
        // itself holds the previous exposure.
        projectorSetting = {setting.integrationUs, setting.analogGain, setting.digitalGain, 1};
      }
      SplitAgainst(previous, lp, lmin);
      record.projectorPower = 0;
      break;
    case kProjectorPrepare:
      SplitAgainst(next, projector ? lp : lt, lmin);
      SplitAgainst(next, lp, minIntegrationTime[1]);
      record.projectorPower = projector ? record.projectorLevels[0] : 0;
      break;
    default:
      // The right side is the largest exposure reachable without the projector, longest
      // integration times highest gain. With 10,000 µs and a gain of 2,048 (8 times) it is
      // 20,480,000.
      if (!projector && next >= uint64_t{maxHighAGC} * lt) {
        // Saturated without the projector: its frame at the projector limit.
        record.lastSaturation = record.updateCounter;
        // Starts the projector at its full integration limit and unity gain, not at the stepped
        // exposure, which was computed without its light.
        SplitAgainst(uint64_t{lp} * kUnity, lp, lmin);
        record.projectorPower = record.projectorLevels[1];
      } else if (projector && next < uint64_t{lmin} * kUnity &&
                 record.updateCounter > record.lastSaturation) {
        // The projector goes off once even the shortest integration at unity gain would be too
        // bright. The previous exposure is kept, now split under the longer limit.
        SplitAgainst(previous, lt, lmin);
        record.projectorPower = 0;
      } else {
        SplitAgainst(next, projector ? lp : lt, lmin);
        record.projectorPower = projector ? record.projectorLevels[1] : 0;
      }
      break;
  }
  record.lastBrightness[0] = record.sceneBrightness;
  // Without a face the average is -1, which is stored here as 0xFFFFFFFF.
  record.lastBrightness[1] = static_cast<uint32_t>(record.faceAverage);
  ++record.updateCounter;
}

uint32_t CAEAFEIR::FrameTimeUs(uint32_t lines) const {
  return ExposureToExpTimeUS(uint64_t{lines} * virtFrmWidth);
}

void CAEAFEIR::SetParamsToMeetTargetEITForIR(q6isp::EITUpdateParams* record) {
  // This call changes state: it advances `eitUs` and the update counter. A second call on the same
  // measurement would apply the ratio again, 1.5 becoming 2.25.
  calculateNextSettings();
  sAEIRMetaData& ir = irAEMetaData;
  if (ir.projectorPower != 0 && aeMode != kFaceDetectAE) {
    ir.nextIntegration = std::min(ir.nextIntegration, ProjectorLimitUs());
  }
  // Half a second's worth of microseconds is added to round to the nearest tick. At 24 MHz, 2,000
  // µs are 48,000 ticks.
  const uint64_t ticks =
      (uint64_t{clockRate} * ir.nextIntegration + kMicrosPerSecond / 2) / kMicrosPerSecond;
  record->exposure = static_cast<uint32_t>(ticks);
  record->sifrOn = 0;
  record->sifrSkip = 0;
  record->splitPDPending = 0;
  record->splitPDOn = 0;
  record->vFrameSize =
      std::min(std::max(virtFrmHeight, LinesFor(ticks, virtFrmWidth)), maxVirtFrmHeight);
  if (ir.projectorPower != 0) {
    // The projector needs 16.5 ms between the end of the integration and the frame's end.
    const int64_t gap =
        int64_t{FrameTimeUs(record->vFrameSize)} - ir.nextIntegration + ir.measuredIntegration;
    if (gap < kProjectorGapUs) {
      // A 16,000 µs frame with 3,000 µs next and 2,000 µs measured has a gap of 15,000, so 1,500
      // µs are missing. At 24 MHz that is 36,000 ticks, or 12 lines of 3,000, and one spare line
      // makes 13.
      const uint64_t missing =
          uint64_t{clockRate} * static_cast<uint64_t>(kProjectorGapUs - gap) / kMicrosPerSecond;
      record->vFrameSize += static_cast<uint32_t>(
          base::DivideRoundingUp<uint64_t>(missing, uint64_t{virtFrmWidth}) + 1);
    }
  }
  record->analogGain = ir.nextAnalogGain;
  record->digitalGain = ir.nextDigitalGain;
  record->extraGain = kUnity;
  // Computed from the finished record, because limiting and rounding may have moved the exposure
  // away from the value that was split.
  record->EIT = ComputeEIT(record, evMinusRatio);
  record->status = kStatusProjectorHold;
  // A change of gain alone keeps the hold status; a new integration time or a pending
  // reconfiguration raises the change status, except in the locked mode.
  if (aeMode != kProjectorLocked && (record->exposure != frameAE.exposure || reconfigure != 0)) {
    record->status = kStatusProjectorChange;
  }
}

void CAEAFEIR::SetParamsToMeetTargetEIT(uint64_t targetEIT, q6isp::EITUpdateParams* record,
                                        uint32_t frameLines) {
  (void)targetEIT;
  (void)frameLines;
  SetParamsToMeetTargetEITForIR(record);
}

void CAEAFEIR::SetParamsToMeetTargetEIT(uint64_t targetEIT, uint32_t tableType,
                                        q6isp::EITUpdateParams* record, bool noIntegrationLimit,
                                        bool unclamped, uint32_t frameArgument, uint32_t unused,
                                        float sifrRatio, int32_t lowLight) {
  (void)targetEIT;
  (void)tableType;
  (void)noIntegrationLimit;
  (void)unclamped;
  (void)frameArgument;
  (void)unused;
  (void)sifrRatio;
  (void)lowLight;
  // The caller's integration and clamping flags have no effect either; the limits come from the
  // infrared record, the engine and the frame's projector limit.
  SetParamsToMeetTargetEITForIR(record);
}
