// The engine object: construction, defaults, reset, the frame's statistics pointers and the
// properties. Limits and configurations are in CAEAFEQ8_configuration.cpp.
#include <algorithm>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "vrn/os/environment.h"

using ae_engine::kLogSource;
using namespace q6isp;

namespace {

/// The chip identifier below which the table defaults of types 2 and 3 differ.
constexpr uint32_t kLegacyChipIdentifier = 161;
constexpr uint32_t kNoConfiguration = kEITConfigurations;

uint32_t PlatformIdentifier() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

}  // namespace

// Statement order matters here. The grid size must be set before Initialize fills the weights. The
// chip flag, clock rate and minimum gain must all be set before the table loop, because
// ExposureGainTableSet uses them to pick the built-in rows and convert their times to ticks.
CAEAFE::CAEAFE(const char* name, CObject* parent) : CObject(name, parent) {
  tileWeightsSet = 0;
  oneFrameAEEnable = 1;
  formulaExposureSplit = 0;
  toneFactors[0] = 1.0f;
  toneFactors[1] = 1.0f;
  InitFlashMeteringState();
  CreateFaceExposureBlock();
  numTilesX = 16;
  numTilesY = 16;
  std::copy(std::begin(ae_engine::kFdaeTuning), std::end(ae_engine::kFdaeTuning), fdaeTuning);
  luxCalcMultiplier = 472;
  luxCalcShift = 5;
  // The flag is set for every identifier except 161, including the 0 that PlatformIdentifier
  // returns without an environment. BuiltinTable then picks kType2Chip and kType3Chip.
  chipIdentifierFlag = PlatformIdentifier() != kLegacyChipIdentifier;
  Initialize();
  // Tables keep what the host stores until the engine is built again.
  for (uint32_t type = 0; type < kCAETableTypes; ++type) {
    // Source 0 loads the built-in rows. Type 14 has none, so its slot is left as it was.
    ExposureGainTableSet(0, type, 0, nullptr, 0);
  }
}

CAEAFE::~CAEAFE() { DestroyFaceExposureBlock(); }

// Returns the engine to its defaults but leaves the exposure tables alone. InitialiseLimits must
// run before InitialiseFlicker, which needs clockRate, and InitialiseUpdate must run before
// currentUpdate.EIT is copied below.
void CAEAFE::Initialize() {
  // Host tile weights last until the engine is initialised again.
  tileWeightsSet = 0;
  InitialiseWeights();
  InitialiseLimits();
  InitialiseUpdate();
  InitialiseFlicker();
  InitialiseCounters();
  InitExposureModeRanges(&EITModeRanges);
  sceneDynamicParams = {.centreBaseWeight = 96,
                        .brightWeightBase = 48,
                        .normalWeight = 64,
                        .darkBase = 96,
                        .darkCentreStep = 12,
                        .innerRingReduction = 8,
                        .brightDivisor = 2,
                        .darkDivisor = 2,
                        .unused = {0, 0}};
  sceneDynamicResults = {};
  roiStatistics = nullptr;
  floatingWindowStatistics = nullptr;
  floatingWindowEnabled = 0;
  preflashActive = 0;
  mainFlashActive = 0;
  preflashFrameSizeChanged = 0;
  restoreConfiguration = -1;
  slowSyncFlag = 0;
  panoReferenceEIT = currentUpdate.EIT;
  lastEIT = currentUpdate.EIT;
  gainConvSpeed[0] = gainConvSpeed[1] = 255;
  savedGainConvSpeed[0] = savedGainConvSpeed[1] = 255;
  // InitialiseLimits leaves targetCopy at 0, so it is brought in line with the default brightness
  // target here. Property 272 also writes both together.
  contextSwitch.targetCopy = inputTargetBrightness;
  savedFdaeTargets[0] = FaceTarget(0);
  savedFdaeTargets[1] = FaceTarget(1);
  Reset();
}

// Fills at most 16 rows and 16 columns, whatever the current grid. tileWeights starts as a copy of
// the centre weights.
void CAEAFE::InitialiseWeights() {
  for (uint32_t r = 0; r < std::min<uint32_t>(numTilesY, 16); ++r) {
    for (uint32_t c = 0; c < std::min<uint32_t>(numTilesX, 16); ++c) {
      centerWeightFDAE[r][c] = ae_engine::DefaultCentreWeight(r, c);
      tileWeights[r][c] = centerWeightFDAE[r][c];
    }
  }
}

void CAEAFE::InitialiseLimits() {
  virtFrmWidth = 2348;
  virtFrmHeight = 1632;
  maxVirtFrmHeight = 1632;
  fixedSifrRDOffset = 0;
  // Gains are in units of 1/256, so 256 is 1x and the maxHighAGC of 4096 used by the table lookup
  // is 16x.
  maxAGC = 1920;
  maxHighAGC = 4096;
  bracketingMaxGain = 0;
  gainLimit = 61440;
  gainCapRatio = 256;
  blankingLines = 0;
  minFrameLengthMargin = 0;
  csEITScaleBase = 256;
  csEITScale = 256;
  minAG = 256;
  minEITwGainCapInMicroSec = 0;
  maxGainCapInIntegration = 0;
  kneeGain = 256;
  kneeExposureTime = 0;
  kneeExposureTicks = 0;
  kneeExposureFlickerTicks = 0;
  inputTargetBrightness = 200;
  evMinusRatio = 256;
  evMinusMaxRatio = 362;
  evMinusMinTime = 2083;
  evMinusMaxTime = 7692;
  stableRangeGoIn = 8;
  stableRangeGoOut = 8;
  brightnessConvSpeed = 255;
  hdrExposureRatio = 256;
  minimumEIT = 157;
  // Needs the frame size and minimumEIT set above: 157 + 2348 * 1632 = 3832093 ticks, about 82 ms
  // at the default clock. The cast makes the product 64 bits wide.
  maxEITOfOneFrame = minimumEIT + uint64_t{virtFrmWidth} * virtFrmHeight;
  maxIntegrationTime = maxEITOfOneFrame;
  maxFrameTicks = virtFrmWidth * maxVirtFrmHeight;
  clockRate = 46700000;
  clockTicksPerUs = 47;
  binningGain = 256;
  modeBinningGain = 256;
  binningLuxThreshold[0] = binningLuxThreshold[1] = 0xFFFFFFFF;
  pseudoYWeights[0] = 1024;
  pseudoYWeights[1] = 2560;
  pseudoYWeights[2] = 512;
  activeConfiguration = kNoConfiguration;
  contextSwitch = {.decision = -1,
                   .phase = 0,
                   .settleCounter = 0,
                   .settleFlag = 0,
                   .transitionPoint = 50,
                   .brightnessEstimate = 0,
                   .targetCopy = 0};
  hostExposureBias = 256;
  evBiasInternal = 256;
  evBiasRelative = 256;
  evBiasBase = 256;
  biasStep = 0xDEADBEEF;
  panoEVUp = 256;
  panoEVDown = -256;
  exposureMode = 1;
  luxEstimate = 1000.0f;
  luxMean = luxLow = luxHigh = 1000;
  flashLux = 1000;
  exposureLatencyFrames = 3;
  gainLatencyFrames = 2;
}

// The fields must agree with each other: with all gains at 1x (256), the EIT equals the exposure
// of 300000 ticks, about 6.4 ms. appliedExposure repeats the same exposure, analogue gain and
// digital gain.
void CAEAFE::InitialiseUpdate() {
  currentUpdate = {};
  currentUpdate.vFrameSize = 1632;
  currentUpdate.exposure = 300000;
  currentUpdate.analogGain = 256;
  currentUpdate.digitalGain = 256;
  currentUpdate.EIT = 300000;
  currentUpdate.sifrExposure = 300000;
  currentUpdate.sifrWeight = 1.0f;
  currentUpdate.sifrAnalogGain = 256;
  currentUpdate.sifrDigitalGain = 256;
  currentUpdate.sifrRDOffset = 816;
  currentUpdate.extraGain = 256;
  appliedExposure[0] = 300000;
  appliedExposure[1] = 256;
  appliedExposure[2] = 256;
}

void CAEAFE::InitialiseFlicker() {
  // Frequencies are in units of 1/65536 Hz, so this is 60 Hz.
  flickerFreq = 3932160;
  flickerPeriod = ae_engine::FlickerPeriodTicks(clockRate, flickerFreq);
  flickerFreqOverride = 0;
  flickerDataCount = 1;
  flickerDataValues[0] = flickerFreq;
  // SetSifrParam stretches short exposures towards a flicker period only when the status is 1, so
  // that step is off by default.
  flickerDataStatus = 4;
  manualIntegrationTime = static_cast<uint32_t>(flickerPeriod / 256);
}

void CAEAFE::InitialiseCounters() {
  isStable = 0;
  unstableDark = 0;
  unstableBright = 0;
  reconfigure = 0;
  flickerChanged = 0;
  evMinusMoving = 0;
  updateInEffectFrame = 0;
  noUpdateCounter = 0;
}

// Restarts the frame sequence without touching limits, tables or currentUpdate. Values written
// through properties 258 and 259 are lost. With no pending update, DecideHR takes its previous
// state from the frame's metadata.
void CAEAFE::Reset() {
  firstFrame = 1;
  ResetFaceExposureFirstFrame();
  pendingUpdateValid = 0;
  masterSwitchFirstFrame = 0;
  prevSifrSkip = -1;
  maxIntegrationTimeSet = 0;
  noUpdateCounter = 0;
  aeMode = 0;
  property259 = -1;
}

// Keeps pointers into the caller's buffers, so these must outlive their use for the frame. Only
// the exposure part of the metadata is copied. Without metadata, frameAE keeps the values of the
// last frame that had some.
void CAEAFE::SetStats(const sMetaData* meta, const _FE_3A_Stats_Q8* stats,
                      const _TILE_Stat_Elem* /*tileStatistics: found through the header*/,
                      const uint16_t* motion, uint32_t stride) {
  frameMetadata = meta;
  if (meta != nullptr) std::memcpy(&frameAE, &meta->exposure, sizeof frameAE);
  statistics = stats;
  motionRecords = motion;
  motionStride = stride;
  if (stats == nullptr) {
    tileStatistics = nullptr;
    return;
  }
  const auto* block = reinterpret_cast<const std::byte*>(stats);
  // The offset counts bytes from the start of the statistics header, hence the byte pointer.
  tileStatistics = reinterpret_cast<const _TILE_Stat_Elem*>(block + stats->tileAreaOffset);
  // A grid beyond 32 x 16 keeps the previous grid, and the frame is not metered.
  gridRefused = stats->numTilesX > kAEMaxTileColumns || stats->numTilesY > kAEMaxTileRows;
  if (gridRefused == 0) {
    numTilesX = stats->numTilesX;
    numTilesY = stats->numTilesY;
  }
  tileCount = numTilesX * numTilesY;
  // For example, a 1920 x 1080 region on a 16 x 16 grid gives 8100 pixels per tile, stored as 506
  // after the division by 16.
  numTilePixels =
      base::DivideOrZero(uint32_t{stats->tileRegionWidth} * stats->tileRegionHeight, tileCount) /
      16;
  if (meteringMode == 2) LocateFloatingWindows(stats);
}

void CAEAFE::LocateFloatingWindows(const _FE_3A_Stats_Q8* stats) {
  floatingWindowStatistics =
      ae_engine::StatisticsBlockAt(stats, ae_engine::WindowElementOffset(*stats));
  // The pointer above is set either way, so this flag tells whether the frame carries window data.
  floatingWindowEnabled = stats->aePresent != 0;
}

// Stores one host setting. Settings that affect the exposure plan also raise reconfigure, while
// the others are just stored or acted on at once.
void CAEAFE::PropertyWrite(uint32_t id, uint32_t value) {
  switch (id) {
    case 256:
      kneeGain = value;
      Recompute();
      break;
    case 257:
      kneeExposureTime = value;
      // The value is in microseconds: 10000 becomes 467000 ticks at 46.7 MHz. Without the cast the
      // product would overflow 32 bits from 92 microseconds up.
      kneeExposureTicks = uint64_t{clockRate} * value / 1000000;
      // Rounds down to whole flicker periods, after adding 2% of a period so that a knee just
      // short of one still counts. With a period of 389167 ticks, 8200 microseconds is 382940
      // ticks, plus 7783 gives one period.
      kneeExposureFlickerTicks =
          base::DivideOrZero(kneeExposureTicks + flickerPeriod / 50, flickerPeriod) * flickerPeriod;
      // A knee well below one period gives 0 above, and 1 keeps the value nonzero.
      kneeExposureFlickerTicks = std::max<uint64_t>(kneeExposureFlickerTicks, 1);
      Recompute();
      break;
    case 258:
      aeMode = value;
      // The EIT in force when the mode is written becomes the panorama reference.
      panoReferenceEIT = currentUpdate.EIT;
      reconfigure = 1;
      break;
    case 259:
      property259 = static_cast<int32_t>(value);
      break;
    case 260:
      // Compares before storing, so writing the same state again does not cause a reconfiguration.
      if (evMinusEnable != (value != 0)) reconfigure = 1;
      evMinusEnable = value != 0;
      break;
    case 261:
      // 256 is a ratio of 1, so the limit can't fall below that.
      evMinusMaxRatio = std::max<uint32_t>(value, 256);
      reconfigure = 1;
      break;
    case 262:
      brightnessDiffThreshold = value;
      break;
    case 267:
      property267 = value;
      break;
    case 268:
      slowSyncEnable = value != 0;
      break;
    case 271:
      flashParameter = static_cast<float>(value) / 256.0f;
      break;
    case 272:
      inputTargetBrightness = value;
      contextSwitch.targetCopy = value;
      break;
    case 275:
      hdrExposureRatio = static_cast<uint16_t>(value);
      break;
    case 276:
      fixedSceneLux = value;
      break;
    case 277:
      // Only 2 and 3 pass through. A 1 would make ExposureGainTableSet take the host path with no
      // entries and empty table 4.
      RebuildDefaultTableFor(value == 2 || value == 3 ? value : 0);
      break;
    case 278:
      formulaExposureSplit = value != 0;
      break;
    case 279:
      ChangeDebugFlags(value);
      break;
    case 280:
      if (value <= 2) {
        splitPDMode = value;
        reconfigure = 1;
      }
      break;
    case 281:
      flickerFreqOverride = value;
      break;
    default:  // 263-266, 269, 270, 273, 274 and every other id are ignored.
      break;
  }
}

// Returns stored values, not derived ones: 257 gives microseconds rather than ticks, 261 gives the
// ratio after its floor of 256, and 259 reads as 0xFFFFFFFF while it is -1.
void CAEAFE::PropertyRead(uint32_t id, uint32_t* value) {
  switch (id) {
    case 256:
      *value = kneeGain;
      break;
    case 257:
      *value = kneeExposureTime;
      break;
    case 258:
      *value = aeMode;
      break;
    case 259:
      *value = static_cast<uint32_t>(property259);
      break;
    case 260:
      *value = evMinusEnable;
      break;
    case 261:
      *value = evMinusMaxRatio;
      break;
    case 262:
      *value = brightnessDiffThreshold;
      break;
    case 279:
      *value = aeDebugFlags;
      break;
    default:  // Reads of other ids leave the output untouched.
      break;
  }
}

void CAEAFE::RebuildDefaultTableFor(uint32_t argument) {
  // The camera channel comes from the frame's metadata, so a request made without metadata is
  // dropped, as is one for channel 3.
  if (frameMetadata == nullptr || frameAE.cameraChannel == 3) return;
  ExposureGainTableSet(frameAE.cameraChannel, 4, 0, nullptr, argument);
  sifrTurnoffDirty = 1;
}

void CAEAFE::ChangeDebugFlags(uint32_t value) {
  CLogger::Log("Change AE debug flags: 0x%x\n", value);
  aeDebugFlags = value;
  // Bit 3 drives the region display, so writing flags without it switches the display off.
  SetRoiDisplay((value & 0x8) != 0);
}

// Used when a knee setting changes: the mode ranges are rebuilt at once, and reconfigure is
// raised.
void CAEAFE::Recompute() {
  InitExposureModeRanges(&EITModeRanges);
  reconfigure = 1;
}

void CAEAFE::SetRoiDisplay(bool enable) {
  if (CROIService::instance != nullptr)
    CROIService::instance->DisplayEnable(DISPLAY_AE_OBJECTS, enable);
}

void CAEAFE::SetProjectorRepeatSequence(const sAEProjectorRepeatSequenceParams* /*params*/,
                                        sAEMetaDataIR* /*result*/, const sMetaData* /*meta*/,
                                        wire::sCIspMetaDataSharedAE* /*host*/) {}
