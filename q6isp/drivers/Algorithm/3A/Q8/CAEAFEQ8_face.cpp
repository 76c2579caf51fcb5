// The exposure engine's face inputs: the face detector's results, the per-frame preparation of
// face-weighted exposure (scene and face targets from the lux, the brightness limit, face
// rectangles in statistics coordinates, the detector's node of faces and bodies, the scene class)
// around the face-driven computation, and the face-exposure block the engine owns.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/fd_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEFDAssistQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/service/ClassifierService/CClassifierService.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/os/heap.h"

using q6isp::sCAEFDExposureBlock;
using q6isp::sCIspFDProcDescr;
using q6isp::sCIspFDProcFaceDescr;

namespace {
constexpr uint32_t kMaxFaceTarget = 225;
constexpr uint32_t kRawHistogramOffset = 16384;  ///< After the chroma histogram, when present.
constexpr uint32_t kSection1Size = 3072;

/// Brightness at `lux` on the polyline (x0, y0), (x1, y1), (x2, y2), with an 8.8 fraction.
uint32_t SceneTargetAt(uint32_t lux, const uint16_t (&tuning)[6]) {
  const uint32_t x[3] = {tuning[0], tuning[1], tuning[2]};
  const uint32_t y[3] = {tuning[3], tuning[4], tuning[5]};
  // Outside the polyline the end values hold. These two returns also ensure that the lux lies
  // strictly between the outer points below, so neither subtraction can wrap.
  if (lux <= x[0]) return y[0];
  if (lux >= x[2]) return y[2];
  const int k = lux < x[1] ? 0 : 1;
  // Two points with the same lux give a fraction of zero instead of a division by zero.
  const uint32_t fraction = base::DivideOrZero((lux - x[k]) * 256, x[k + 1] - x[k]);
  const auto y0 = static_cast<int32_t>(y[k]);
  const auto y1 = static_cast<int32_t>(y[k + 1]);
  // Signed arithmetic lets the target fall as the lux rises. Between (100, 40) and (300, 80), lux
  // 200 gives the fraction 128 and 40 + 40 * 128 / 256 = 60.
  return static_cast<uint32_t>(y0 + (y1 - y0) * static_cast<int32_t>(fraction) / 256);
}

/// Brightness allowed for the scene before bright tiles raise it: y1 up to 300 lux, y2 from 600.
uint32_t LimitBase(uint32_t lux, uint32_t y1, uint32_t y2) {
  if (lux < 300) return y1;
  if (lux >= 600) return y2;
  // Computed signed because y2 may be below y1. With y1 100 and y2 140, lux 450 gives 100 + 40 *
  // 150 / 300 = 120.
  return static_cast<uint32_t>(static_cast<int32_t>(y1) +
                               (static_cast<int32_t>(y2) - static_cast<int32_t>(y1)) *
                                   static_cast<int32_t>(lux - 300) / 300);
}

/// The factor by which bright tiles (700 and up; 900 and up count whole) raise the limit.
float BrightTileFactor(float brightTiles) {
  // The ramps meet at their ends, 1.3 at 12 tiles and 1.5 at 30, so the limit does not jump as
  // tiles brighten. Eight tiles give 1.15.
  if (brightTiles < 4) return 1.0f;
  if (brightTiles < 12) return 1.0f + (brightTiles - 4) * 0.3f / 8;
  if (brightTiles < 30) return 1.3f + (brightTiles - 12) * 0.2f / 18;
  return 1.5f;
}

/// The first raw histogram of the statistics block, or null when the block has none.
const uint32_t* RawHistogram(const q6isp::_FE_3A_Stats_Q8* stats) {
  if (stats == nullptr || stats->hist1Enable == 0) return nullptr;
  // The offset is in bytes from the start of the block. Each optional section in front of this
  // histogram moves it only when enabled, so the tests must match the sections the statistics
  // really contain.
  uint32_t offset = stats->miscAreaOffset;
  if (stats->lumaRowSumEnable != 0) offset += stats->lumaRows;
  if (stats->lumaColumnSumEnable != 0) offset += stats->lumaColumns;
  if (stats->colorHistEnable != 0) offset += kRawHistogramOffset;
  if (stats->hist0Enable != 0) offset += kSection1Size;
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const std::byte*>(stats) + offset);
}
}  // namespace

void CAEAFE::CreateFaceExposureBlock() {
  fdaeWeightMultiplier = 1.0f;
  // The block comes zeroed, so only the fields with another starting value are set below. The
  // engine keeps no pointer to the block itself: fdaeState points at its state member, and
  // FaceExposureBlockOf finds the block from there.
  auto* block = static_cast<sCAEFDExposureBlock*>(_vrnCalloc(1, sizeof(sCAEFDExposureBlock)));
  fdaeState = nullptr;
  if (block == nullptr) return;  // the engine then meters without faces
  block->parameters = q6isp::kFDExposureParametersDefault;
  block->ltmFaceAdjustRatio = 1.0f;
  block->resetFlag = true;
  fdaeState = &block->state;
}

void CAEAFE::DestroyFaceExposureBlock() {
  // The address to free is that of the whole block, recovered from the state pointer. Clearing
  // fdaeState afterwards makes the other face methods take their path without a block.
  _vrnFree(q6isp::FaceExposureBlockOf(fdaeState));
  fdaeState = nullptr;
}

void CAEAFE::ResetFaceExposureFirstFrame() {
  // The flag is handed to computeExposureParameters by pointer, so the request waits in the block
  // until the next fdAE call.
  if (sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState)) block->resetFlag = true;
}

// Selector 0 means the scene target, any other value the face target. Without a block the answer
// is zero.
uint16_t CAEAFE::FaceTarget(int which) const {
  const sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  if (block == nullptr) return 0;
  return static_cast<uint16_t>(which == 0 ? block->parameters.sceneTarget
                                          : block->parameters.faceTarget);
}

// A target set here lasts until the next fdAE call, which computes both targets anew from the lux.
void CAEAFE::SetFaceTarget(int which, uint16_t value) {
  sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  if (block == nullptr) return;
  (which == 0 ? block->parameters.sceneTarget : block->parameters.faceTarget) =
      static_cast<int16_t>(value);
}

uint32_t CAEAFE::FaceCount() const {
  const sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  // This is the detector's own count and may exceed kFDMaxFaces, the number of rectangles the
  // block keeps. Loops over the rectangles must clamp it, as fdAE does.
  return block != nullptr ? block->faceCount : 0;
}

void CAEAFE::SetFaceData(const sCIspFDProcDescr* descriptor, const sCIspFDProcFaceDescr* faces,
                         const q6isp::wire::sCIspMetaDataSharedAE* /*host*/) {
  sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  if (block == nullptr || descriptor == nullptr) return;
  if (preflashActive != 0) {
    // During a pre-flash a frame that lost faces keeps the richer face data.
    if (descriptor->faceCount < largestPreflashFaceCount) return;
    largestPreflashFaceCount =
        static_cast<uint16_t>(std::min<uint32_t>(descriptor->faceCount, 0xFFFF));
  }
  block->descriptor = *descriptor;
  block->faceCount = descriptor->faceCount;
  // Without faces the old rectangles and descriptor size stay in the block. The zero count stored
  // above keeps fdAE from using the rectangles.
  if (descriptor->faceCount == 0) return;
  block->descriptorWidth = descriptor->width;
  block->descriptorHeight = descriptor->height;
  const uint32_t count = std::min<uint32_t>(descriptor->faceCount, q6isp::kFDMaxFaces);
  for (uint32_t i = 0; i < count && faces != nullptr; ++i) block->faces[i] = faces[i].rect;
}

void CAEAFE::SetFDMeteringParams(const q6isp::sCAEFDExposureParameters* params) {
  if (sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
      block != nullptr && params != nullptr) {
    // Replaces the whole parameter set, including the scene and face targets, which fdAE
    // overwrites on its next run. The weights and other settings stay as given.
    std::memcpy(&block->parameters, params, sizeof(block->parameters));
  }
}

void CAEAFE::GetFDMeteringParams(q6isp::sCAEFDExposureParameters* params) const {
  if (const sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
      block != nullptr && params != nullptr) {
    std::memcpy(params, &block->parameters, sizeof(*params));
  }
}

void CAEAFE::SetFdaeWeightMultiplier(int32_t value) {
  // The host's value is in sixteenths: 16 is x1 and 24 is x1.5.
  fdaeWeightMultiplier = static_cast<float>(value) * 0.0625f;
}

void CAEAFE::StageDetectEnableSet(bool enable) { stageDetectEnable = enable ? 1 : 0; }

void CAEAFE::StageDetectEnableGet(bool* enable) const {
  if (enable != nullptr) *enable = stageDetectEnable != 0;
}

// Derives the motion from the tracked records and the face state. If no valid motion is found, the
// previous outputs remain.
void CAEAFE::ComputeMotion() {
  sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  if (block == nullptr) return;
  float dx = 0;
  float dy = 0;
  bool valid = false;
  computeMotionParameters(motionRecords, motionStride, &block->state, &dx, &dy, &valid);
  if (!valid) return;
  // Stored as signed 8.8 in an unsigned word, so a reader must convert it back to int16_t. A
  // motion of 1.5 gives 384; values beyond the 16-bit range are held at its ends instead of
  // wrapping.
  motionOutputs[0] = static_cast<uint16_t>(base::SaturateCast<int16_t>(dx * 256.0f + 0.5f));
  motionOutputs[1] = static_cast<uint16_t>(base::SaturateCast<int16_t>(dy * 256.0f + 0.5f));
}

// Gathers the frame's inputs, lets computeExposureParameters work on the block, then publishes the
// results for flash metering and the host. The metered brightness goes to out. The return value is
// callerBrightness, except that a flash sequence replaces it with a value from the unfiltered
// result.
uint32_t CAEAFE::fdAE(bool fast, const uint32_t (*tiles)[kAEMaxTileColumns],
                      const uint32_t (*secondTiles)[kAEMaxTileColumns],
                      const uint16_t (*tileTable)[16], const uint16_t* /*values*/,
                      uint32_t /*count*/, uint32_t* out, uint32_t callerBrightness,
                      bool* /*outFlag*/) {
  sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  if (block == nullptr) {
    // Without the block (its allocation failed) the weighted tiles are metered, without faces.
    if (out != nullptr) *out = ComputedWeightedSum(tiles, secondTiles);
    // Returning here leaves the face outputs, the scene class and the tone factors as they were.
    return callerBrightness;
  }
  q6isp::sCAEFDExposureParameters& w = block->parameters;
  // Only the low 16 bits are used, matching the 16-bit sceneLux handed to the computation.
  const uint32_t lux = luxMean & 0xFFFF;

  // Scene and face targets from the lux, and the brightness limit.
  const uint32_t sceneTarget = SceneTargetAt(lux, fdaeTuning);
  w.sceneTarget = static_cast<int16_t>(sceneTarget);
  const uint32_t y2 = fdaeTuning[5];
  const uint32_t base = LimitBase(lux, fdaeTuning[4], y2);
  float brightTiles = 0;
  // The counts are bounded by the array size, since prevTileBrightness is indexed by them.
  const uint32_t rows = std::min<uint32_t>(numTilesY, kAEMaxTileRows);
  const uint32_t columns = std::min<uint32_t>(numTilesX, kAEMaxTileColumns);
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      // These are the previous tile values, not the tiles passed in, so the limit follows
      // brightness with a delay.
      const uint32_t v = prevTileBrightness[r][c];
      if (v <= 699) continue;
      // Tiles between 700 and 900 count in part, so the sum grows smoothly: 700 adds nothing, 800
      // adds 0.5, and 900 or more adds 1.
      brightTiles += v >= 900 ? 1.0f : static_cast<float>(v - 700) / 200.0f;
    }
  }
  // However many tiles are bright, the limit stays within 1.2 times the last tuning brightness.
  // With a base and y2 of 100, twelve bright tiles would give 130, which is cut to 120.
  const float limitF = std::min(static_cast<float>(base::SaturateCast<uint32_t>(
                                    BrightTileFactor(brightTiles) * static_cast<float>(base))),
                                1.2f * static_cast<float>(y2));
  const uint32_t brightnessLimit = base::SaturateCast<uint32_t>(limitF);
  // Below the last lux point the face target is 1.75 times the scene target, capped at 225: a
  // scene target of 100 gives 175, and 140 gives 225 instead of 245. From that point on it is 225
  // directly.
  w.faceTarget = static_cast<int16_t>(
      lux < fdaeTuning[2] ? std::min(kMaxFaceTarget, sceneTarget + sceneTarget * 192 / 256)
                          : kMaxFaceTarget);

  // Face rectangles in statistics coordinates.
  const uint32_t scaleH = statistics != nullptr && statistics->shiftH < 32
                              ? statistics->preScaleH.get() >> statistics->shiftH
                              : 0;
  // Shifting a 32-bit value by 32 or more is undefined, so such a shift gives scale zero, as does
  // a frame without statistics. Every face rectangle then shrinks to zero on this axis.
  const uint32_t scaleV = statistics != nullptr && statistics->shiftV < 32
                              ? statistics->preScaleV.get() >> statistics->shiftV
                              : 0;
  // Clamped because the arrays below hold kFDMaxFaces entries while the detector may report more.
  const uint32_t faceCount = std::min<uint32_t>(block->faceCount, q6isp::kFDMaxFaces);
  q6isp::sCIspFDRect statsFaces[q6isp::kFDMaxFaces]{};
  // The scale is a 16.16 factor: 640 with the scale 32768 becomes 320. Negative values are held at
  // zero before the conversion to unsigned, which would otherwise turn them into huge coordinates.
  const auto scaled = [](int64_t value, uint32_t scale) {
    return static_cast<uint32_t>(std::max<int64_t>(value, 0) * scale >> 16);
  };
  for (uint32_t i = 0; i < faceCount; ++i) {
    const q6isp::sCIspFDRect& f = block->faces[i];
    statsFaces[i] = {.x = scaled(static_cast<int32_t>(f.x), scaleH),
                     .y = scaled(f.y, scaleV),
                     .width = scaled(f.width, scaleH),
                     .height = scaled(f.height, scaleV)};
    // A copy kept for WriteFaceHostMetaData. Entries past faceCount keep the rectangles of earlier
    // frames, so the count decides which ones are current.
    fdaeRectangles[i][0] = statsFaces[i].x;
    fdaeRectangles[i][1] = statsFaces[i].y;
    fdaeRectangles[i][2] = statsFaces[i].width;
    fdaeRectangles[i][3] = statsFaces[i].height;
  }

  // The detector's faces and bodies; an empty node when there is none.
  _sROIInfoNode node;
  const uint8_t channel = frameAE.cameraChannel;
  // A nonzero result means no node was obtained. Clearing it gives zero faces and objects in place
  // of undefined contents, and the computation below can take the node in either case.
  if (getDpmNode(&node, channel, 0, -1, 1.0f, 1.0f, 1.0f, 1.0f) != 0) {
    std::memset(&node, 0, sizeof(node));
  }
  block->nodeCount = node.faceCount + node.objectCount;

  // The scene class.
  sceneClassValid = 0;
  // When detection is off or the service does not exist, sceneClassValid stays zero while
  // sceneConfidence and faceStateValue keep their last values.
  if (stageDetectEnable != 0 && CClassifierService::instance != nullptr) {
    float confidence = 0;
    float faceState = 0;
    float third = 0;
    bool flagged = false;
    const int available = CClassifierService::instance->GetSceneClassConfidenceforAE(
        channel, confidence, faceState, third, flagged);
    // Only channels 0 and 1 can have a valid scene class. The confidence is stored only when it is
    // valid, whereas the face state below follows its own flag and may change even when the class
    // is not valid.
    sceneClassValid = channel < 2 && available != 0 ? 1 : 0;
    if (sceneClassValid != 0) sceneConfidence = confidence;
    if (flagged) faceStateValue = base::SaturateCast<uint32_t>(faceState);
  }

  const bool flashSequence = preflashActive != 0 || mainFlashActive != 0;
  // The frame points at locals such as node and statsFaces, so it may be used only during this
  // call. Face suppression sets the count of detector rectangles to zero but still passes the
  // node. The previous smoothed key goes in here and its successor is stored after the
  // computation, which closes the filter loop from frame to frame.
  const sFDAEFrame frame{
      .tileBrightness = tiles,
      .tileWeights = secondTiles,
      .coverage = tileTable,
      .histogram = RawHistogram(statistics),
      .detectorRects = statsFaces,
      .detectorRectCount = frameAE.faceSuppress != 0 ? 0 : static_cast<int>(faceCount),
      .node = &node,
      .eit = currentUpdate.EIT,
      .windowX = statistics != nullptr ? statistics->tileOriginX.get() : 0,
      .windowY = statistics != nullptr ? statistics->tileOriginY.get() : 0,
      .windowWidth = statistics != nullptr ? statistics->tileRegionWidth.get() : 0,
      .windowHeight = statistics != nullptr ? statistics->tileRegionHeight.get() : 0,
      .firstFrame = fast,
      .callerSceneTarget = brightnessLimit,
      .previousKey = block->smoothedKey,
      .preflash = preflashActive != 0,
      .flashSequence = flashSequence,
      .bdaeEnabled = bodyDetection,
      .sceneLux = static_cast<uint16_t>(lux),
      .channel = channel,
      .faceWeightMultiplier = frameFdaeWeight,
      .skipSecondCrop = false,
      .shiftH = statistics != nullptr ? statistics->shiftH : uint8_t{0},
      .shiftV = statistics != nullptr ? statistics->shiftV : uint8_t{0},
      .scaleH = statistics != nullptr ? statistics->preScaleH.get() : 0,
      .scaleV = statistics != nullptr ? statistics->preScaleV.get() : 0,
      .flashWeightingAllowed = flashSequence,
      .debugFlags = aeDebugFlags,
  };
  // These pointers lead into the block, so the computation updates the lasting state in place.
  // Only what goes into result has to be copied out afterwards.
  const sFDAEStore store{.state = &block->state,
                         .parameters = &block->parameters,
                         .debug = &block->debug,
                         .deepShadow = &block->deepShadow,
                         .nonFiltered = &block->nonFiltered,
                         .bodyDebug = &block->bodyDebug,
                         .resetFlag = &block->resetFlag};
  sFDAEResult result{};
  // Must run after the targets, rectangles and node are ready, and before anything below reads the
  // block's debug, nonFiltered or state values.
  computeExposureParameters(frame, store, result);
  // Becomes previousKey in the next call.
  block->smoothedKey = static_cast<int32_t>(block->debug.smoothedKey);
  block->ltmFaceAdjustRatio = result.ltmFaceAdjustRatio;
  // The unfiltered result is what a flash sequence exposes by.
  static_assert(sizeof(fdaeResults) == sizeof(block->nonFiltered));
  // Copied for every frame, though only the flash branch below reads it, so the unfiltered values
  // are also current in the first frame of a flash sequence.
  std::memcpy(fdaeResults, &block->nonFiltered, sizeof(fdaeResults));

  // What flash metering reads of the face state.
  block->maxBlendWeight =
      static_cast<uint16_t>(std::max<int16_t>(block->parameters.maxFaceWeight, 0));
  int trackedFaces = 0;
  int trackedBodies = 0;
  // A channel without a tracker leaves both counts at zero, which reads as no face present.
  if (CDervoAETracking* tracker = getDervoTrackerForChannel(channel)) {
    tracker->getFaceAndBodyCounts(&trackedFaces, &trackedBodies);
  }
  // Despite the name this is a count, faces and bodies together: two faces and one body give 3.
  block->facePresent = static_cast<uint16_t>(trackedFaces + trackedBodies);
  block->flashFaceValue = block->state.faceSceneWeight;
  fdaeOutputs[0] = block->maxBlendWeight;
  fdaeOutputs[1] = block->facePresent;
  fdaeOutputWord = block->flashFaceValue;

  uint32_t answer = callerBrightness;
  // In a flash sequence both the metered value and the answer come from the unfiltered results,
  // because filtering over past frames would lag behind the sudden change of light. The first tone
  // factor follows the second only with slow sync and is otherwise neutral.
  if (flashSequence) {
    if (out != nullptr) *out = fdaeResults[0];
    answer = fdaeResults[1];
    toneFactors[0] = slowSyncFlag != 0 ? toneFactors[1] : 1.0f;
  } else if (out != nullptr) {
    // Face-weighted metering meters the blended average; left unwritten, the exposure would
    // follow the brightness of whichever frame was metered last in another mode.
    *out = result.aeAverage;
  }
  // In configuration 1 the answer may lower the caller's brightness but never raise it: 300
  // against 250 gives 250. This matters only after a flash sequence, since the answer is otherwise
  // already the caller's value.
  if (activeConfiguration == 1) answer = std::min(answer, callerBrightness);
  return answer;
}

// Returns twelve words in either case, so callers need no null check. The zeros are static and
// outlive the call; a pointer into the block holds only until DestroyFaceExposureBlock.
const uint32_t* CAEAFE::FdaeDebugParams() const {
  static constexpr uint32_t kNone[12] = {};
  const sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  // Callers read exactly twelve words, so a change to the debug structure must stop the build here
  // and be carried over to them.
  static_assert(sizeof(block->debug) == sizeof(kNone));
  return block != nullptr ? reinterpret_cast<const uint32_t*>(&block->debug) : kNone;
}

// Without face metering the debug record carries the metered brightness against the largest
// face-exposure brightness.
void CAEAFE::StoreFaceDebugBrightness(uint32_t brightness) {
  sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  if (block == nullptr) return;
  block->debug.aeAverage = brightness;
  block->debug.aeTarget = fdaeTuning[5];
}

// Packs the face state and the last computation into two local structures and copies them into raw
// areas of the host record, followed by the centre weights. Without a host record or a block
// nothing is written, so the areas keep their former contents.
void CAEAFE::WriteFaceHostMetaData(q6isp::wire::sCIspMetaDataSharedAE* host) const {
  const sCAEFDExposureBlock* block = q6isp::FaceExposureBlockOf(fdaeState);
  if (host == nullptr || block == nullptr) return;
  const q6isp::sCAEFDExposureState& s = block->state;
  // Turns a ratio into a x 256 integer: 1.5 becomes 384. Saturation turns a negative value into
  // zero.
  const auto scaled = [](float value) { return base::SaturateCast<uint32_t>(value * 256.0f); };

  // The state: tuning, status and filters, motion, tone-mapping ratio.
  struct {
    // The order of these fields is the layout the reader of the record relies on, so a new field
    // must be matched on that side.
    q6isp::sCAEFDExposureParameters parameters;
    uint16_t status, faceSceneWeight, frameID, lastFaceAverage, lastSceneAverage, lastAEAverage;
    uint16_t framesWithFaces, framesWithoutFaces;
    uint16_t motion[2];           ///< 8.8 grid cells a frame.
    uint32_t ltmFaceAdjustRatio;  ///< x 256.
  } state{block->parameters,
          s.status,
          s.faceSceneWeight,
          s.frameID,
          s.lastFaceAverage,
          s.lastSceneAverage,
          s.lastAEAverage,
          s.framesWithFaces,
          s.framesWithoutFaces,
          {motionOutputs[0], motionOutputs[1]},
          scaled(block->ltmFaceAdjustRatio)};
  // Catches a change of size only; two fields of the same size that trade places would pass
  // unnoticed.
  static_assert(sizeof state == sizeof host->faceExposureState);
  std::memcpy(host->faceExposureState, &state, sizeof state);

  // The values of the last computation.
  struct {
    q6isp::sFDAEExposureDebugParams debug;
    q6isp::sNonFilterParameters nonFiltered;
    uint32_t faceCount, nodeCount;
    uint16_t faces[q6isp::kFDMaxFaces][4];  ///< In statistics coordinates.
    uint32_t inContrast, outContrast;       ///< x 256.
    uint32_t sceneClassValid, sceneConfidence, faceStateValue;
    uint32_t descriptorWidth, descriptorHeight;
    int32_t smoothedKey;
    uint16_t maxBlendWeight, facePresent;
    uint32_t flashFaceValue;
    uint32_t weightMultiplier;  ///< x 256.
    uint32_t visibleFaceArea, visibleFaceAverage, bodiesMeasured;
  } values{};
  static_assert(sizeof values == sizeof host->faceExposure);
  values.debug = block->debug;
  values.nonFiltered = block->nonFiltered;
  values.faceCount = block->faceCount;
  values.nodeCount = block->nodeCount;
  for (size_t i = 0; i < q6isp::kFDMaxFaces; ++i) {
    for (size_t k = 0; k < 4; ++k) {
      // All rows are written whatever the face count. A coordinate above 16 bits is held at 65535
      // instead of wrapping to a small, plausible one: 70000 becomes 65535, not 4464.
      values.faces[i][k] = static_cast<uint16_t>(std::min<uint32_t>(fdaeRectangles[i][k], 0xFFFF));
    }
  }
  values.inContrast = scaled(block->deepShadow.inContrast);
  values.outContrast = scaled(block->deepShadow.outContrast);
  values.sceneClassValid = sceneClassValid;
  values.sceneConfidence = scaled(sceneConfidence);
  values.faceStateValue = faceStateValue;
  values.descriptorWidth = block->descriptorWidth;
  values.descriptorHeight = block->descriptorHeight;
  values.smoothedKey = block->smoothedKey;
  values.maxBlendWeight = block->maxBlendWeight;
  values.facePresent = block->facePresent;
  values.flashFaceValue = block->flashFaceValue;
  // This is the multiplier the host set, not the frameFdaeWeight that fdAE passes to the
  // computation.
  values.weightMultiplier = scaled(fdaeWeightMultiplier);
  values.visibleFaceArea = block->bodyDebug.faceArea;
  values.visibleFaceAverage = block->bodyDebug.faceAverage;
  values.bodiesMeasured = block->bodyDebug.bodyCount;
  std::memcpy(host->faceExposure, &values, sizeof values);

  // The face-exposure centre weights, numTilesX a row.
  const uint32_t columns = std::min<uint32_t>(numTilesX, kAEMaxTileColumns);
  const uint32_t rows = std::min<uint32_t>(numTilesY, kAEMaxTileRows);
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      // Rows are packed by the clamped column count, so with 12 columns row 1 starts at index 12,
      // and a reader must use the same stride. The face weights have 16 columns; wider grids get
      // zero for the rest instead of a read past the end of the row.
      host->centreWeight[r * columns + c] = c < 16 ? centerWeightFDAE[r][c] : uint16_t{0};
    }
  }
}
