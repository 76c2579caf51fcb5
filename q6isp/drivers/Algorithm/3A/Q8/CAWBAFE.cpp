// The engine base's state: construction, the two resets, properties, the lock and the manual
// requests, and the scheme selector.
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"

#include <algorithm>
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"

namespace q6isp {
namespace {

// These ids have to appear in the switches of both PropertyWrite and PropertyRead; an id known to
// one switch alone could be stored but not read back, or the reverse.
constexpr uint32_t kPropertyFreeze = 1024;
constexpr uint32_t kPropertyFlicker = 1025;
constexpr uint32_t kPropertySpatialCCM = 1026;
constexpr uint32_t kPropertySceneHint = 1027;

// Q8 white-point state that MinimalReset clears, as named fields of the engine.
constexpr uint16_t kRgbFromCCTReset[3] = {0xFFFF, 0xF301, 0xDFD7};
}  // namespace

// Allocates the three owned helpers but runs neither reset, so the many members without an
// initialiser, such as wbGain, ccm and activeWeightMap, hold no defined value until InitialReset
// has run.
CAWBAFE::CAWBAFE(const char* name, CObject* parent)
    : CObject(name, parent),
      ledWPProjector(new CDualLEDsWhitePointProjector()),
      fdAssist(new CAWBAFEFDAssistQ8()),
      work(new fdAWBMetaData{}) {
  // While this is 0, MinimalReset picks grey world; SetScheme raises it and neither reset lowers
  // it again.
  schemeSet = 0;
}

// Frees just what the constructor allocated. The statistics and metadata pointers are borrowed and
// stay with their owners.
CAWBAFE::~CAWBAFE() {
  delete ledWPProjector;
  delete fdAssist;
  delete work;
}

// Reloads tuning and calibration defaults, so values written earlier through the setters are lost
// and have to be sent again. It leaves scheme, schemeSet and suspended as they are; MinimalReset
// deals with scheme and suspended.
void CAWBAFE::InitialReset(bool flag) {
  flashProjectionConfig = _ledWhitePointProjectionConfigClassic;
  cscConfig = cscConfigDefault;
  colorHistConfig = colorHistConfigDefault;
  word1 = 1;
  newCCTEstimate = 4000;
  // In Q12 these are about 1.86, 1.0 and 2.24 for red, green and blue. Both gain sets start equal.
  const uint32_t gains[3] = {7611, 4096, 9183};
  std::copy_n(gains, 3, wbGain);
  std::copy_n(gains, 3, calWBGain);
  std::fill_n(ccm, 9, 0);
  std::fill_n(ccmOutput, 9, 0);
  std::fill_n(secondGain, 3, 4096u);
  std::fill_n(manual2ndGain, 3, 4096u);
  word100 = 100;
  initialResetFlag = flag;
  manual2ndGainEnable = 0;
  stable = 0;
  freezeAfterStartUp = 0;
  clearedByte = 0;
  manualCCT = 4000;
  manualCCTTag = kNoTag;
  manualMode = 0;
  // Q12 again, about 2.72, 1.0 and 1.59. They last until a manual request, or until Suspend(true)
  // copies the current gains over them.
  const uint16_t manual[3] = {11146, 4096, 6527};
  std::copy_n(manual, 3, manualGain);
  std::fill_n(grayWorldGain, 3, uint16_t{4096});
  manualGainTag = kNoTag;
  reportedCCT = 4000;
  unlockWPEnable = 0;
  half = 0.5f;
  std::memset(chromaHist, 0, sizeof(chromaHist));
  std::memset(trimmedHist, 0, sizeof(trimmedHist));
  postTintCount = 0;
  std::memset(postTintParam, 0, sizeof(postTintParam));
  std::copy_n(mixLightingXLocDefault, 3, mixLightingXLoc);
  std::copy_n(mixLightingCCMDefault, 9, mixLightingCCM);
  std::copy_n(tileStatsYTHDefault, 2, tileStatsYTH);
  std::copy_n(ratioSpace2ndGainTHDefault, 2, ratioSpace2ndGainTH);
  std::copy_n(histTrimFilterVDefault, 13, histTrimFilterV);
  std::copy_n(histTrimFilterHDefault, 3, histTrimFilterH);
  std::copy_n(histTrimScaleProfileDefault, 32, histTrimScaleProfile);
  ccmLuxClip = 100;
  frameCount = 0;
  startUpLength = 16;
  startUpLimit = 18;
  wpAdopted = 0;
  // memset writes bytes, which works here because a weight is one byte: each bin of each map
  // becomes 1, so no bin is favoured. A wider weight type would need a fill by element.
  std::memset(weightMaps, 1, sizeof(weightMaps));
  std::copy_n(luxNodesDefault, kLuxNodes, luxNodes);
  weightMapCount = kLuxNodes;
  // Has to follow the fill of weightMaps, since it copies the first map. activeWeightMap then
  // points inside this object.
  std::memcpy(workingWeightMap, weightMaps[0], kHistBins);
  activeWeightMap = workingWeightMap;
  flashState = 0;
  flashLux = flashArg2 = flashArg3 = 0;
  luxEstimate = 1.0f;
  sceneLux = sceneLuxLow = sceneLuxHigh = 0;
  flashLock = 0;
  std::fill_n(flashGain, 3, 4096u);
  flashWord = 0;
  temporalCoherenceEnable = 0;
  std::copy_n(projPosDefault, kProjPoints, projPos);
  projPointCount = kProjPoints;
  std::copy_n(x2CCTLutDefault, kX2CCTEntries, x2CCTLut);
  x2CCTCount = kX2CCTEntries;
  std::memcpy(ccm2DCoefficient, ccm2DCoefficientDefault, sizeof(ccm2DCoefficient));
  std::memset(probHist, 0, sizeof(probHist));
  currentProbHist = probHist[0];
  // Null because no earlier histogram exists yet; code that compares two histograms must test for
  // it.
  previousProbHist = nullptr;
  entropyOffset = 0.2f;
  iirAlpha = 0;
  relativeEntropy = 0;
  neutralTargetBlend = 64;
  // 16384 is 1.0 in Q14, so the sensor calibration starts neutral for the shared set and for each
  // channel.
  std::fill_n(sensorCalGain, 4, uint16_t{16384});
  for (auto& channel : channelSensorCal) std::fill_n(channel, 4, uint16_t{16384});
  std::memset(multiSensorColorCalAbs, 0, sizeof(multiSensorColorCalAbs));
  std::memset(sensorCalIdeal, 0, sizeof(sensorCalIdeal));
  std::fill_n(manualColorCalGain, 2, uint16_t{16384});
  std::fill_n(appliedColorCalGain, 2, uint16_t{16384});
  const uint16_t desat[3] = {1023, 0, 128};
  std::copy_n(desat, 3, ccmDesatThreshold);
  pfMixThreshold[0] = 1023;
  pfMixThreshold[1] = 0;
  luxWeighting[0] = 256;
  luxWeighting[1] = 180;
  lowLightWPBlending = lowLightWPBlendingDefault;
  ccmStrengthTuning = _defaultCCMStrengthTuningTable;
  ccmDesatForSkinEnable = fdAWBEnable = spatialCCMEnable = 0;
  skinOnlyWord = 0;
  std::fill_n(skinOnlyGain, 3, 4096u);
  // The face record's state: its face counter, three words and four groups of two.
  work->faceCounter = 0;
  work->updateCounter = 0;
  work->tileCount = 0;
  work->windowCount = 0;
  work->filteredSkin = work->meanSkin = work->filteredWhite = work->frameWhite = sAWBPoint{};
  std::copy_n(_skin2whiteLUTDefault, kSkinToWhiteEntries, skin2whiteLUT);
  rgbColorspace = kAWBColorspaceSRGB;
  flickerAWBEnable = 0;
  std::copy_n(dayProjPosDefault, kProjPoints, dayProjPos);
  std::fill_n(fileVersionA, kAWBCameras, 0u);
  std::fill_n(fileVersionB, kAWBCameras, 0u);
  std::copy_n(snowSceneProjPosXDefault, kLuxNodes, snowSceneProjPosX);
}

// Restarts the running state but keeps tuning, calibration, wbGain and newCCTEstimate, so the
// engine resumes from its last gains rather than from the defaults of InitialReset.
void CAWBAFE::MinimalReset() {
  manualGainTag = manualCCTTag = kNoTag;
  stable = 0;
  freezeAfterStartUp = 0;
  manualMode = 0;
  // The chosen scheme itself is not remembered, just the fact that one was chosen: after
  // SetScheme(kAWBSchemeTapToWB) this yields automatic.
  scheme = schemeSet ? kAWBSchemeAutomatic : kAWBSchemeGrayworld;
  frameCount = 0;
  wpAdopted = 0;
  suspended = 0;
  manualColorCalActive = 0;
  flashState = 0;
  itemFloat[0] = itemFloat[1] = 1.0f;
  previousWP = lowStatsWP = oneFrameWP = sAWBPoint{};
  std::fill_n(digitalFlashPoint, 4, sAWBPoint{});
  mixScore = tint = facePull = 0;
  wpFloat[0] = wpFloat[1] = 0;
  wpStateByte = 0;
  std::copy_n(kRgbFromCCTReset, 3, rgbFromCCT);
  flickerStatus = 0;
  skinOnlyBlend = 0;
  ccmDesatFactor = 1.0f;
  work->largestFace = 0xFFFFFFFF;
  work->faceCount = 0;
  work->resetWord = 5;
  work->updateCounter = 0;
  work->faceCounter = 0;
  std::memset(work->probTable, 0, sizeof(work->probTable));
  sceneHintEnable = 0;
  sceneHintIndex = 0;
  std::fill_n(sceneHint, 32, uint16_t{0});
  enoughStatsByte = 0;
}

// Reduces the value to 0 or 1 before storing it: writing 7 to id 1025 reads back as 1. An unknown
// id is ignored without any report.
void CAWBAFE::PropertyWrite(uint32_t id, uint32_t value) {
  const uint8_t on = value != 0;
  switch (id) {
    case kPropertyFreeze:
      freezeAfterStartUp = on;
      break;
    case kPropertyFlicker:
      flickerAWBEnable = on;
      break;
    case kPropertySpatialCCM:
      spatialCCMEnable = on;
      break;
    case kPropertySceneHint:
      sceneHintEnable = on;
      break;
    default:
      break;
  }
}

// An unknown id leaves *value untouched, so the caller should preset it. The pointer is written
// without a null check.
void CAWBAFE::PropertyRead(uint32_t id, uint32_t* value) const {
  switch (id) {
    case kPropertyFreeze:
      *value = freezeAfterStartUp != 0;
      break;
    case kPropertyFlicker:
      *value = flickerAWBEnable != 0;
      break;
    case kPropertySpatialCCM:
      *value = spatialCCMEnable != 0;
      break;
    case kPropertySceneHint:
      *value = sceneHintEnable != 0;
      break;
    default:
      break;
  }
}

// Acts on a change of state alone. A second Suspend(true) must not copy the gains again, or it
// would overwrite a manual request made since the first.
void CAWBAFE::Suspend(bool lock) {
  if (!suspended && lock) {
    // Locking starts from the gains in force, so the picture does not jump. The cast keeps the low
    // 16 bits: 65535 survives, whereas 70000 would become 4464.
    for (int i = 0; i < 3; ++i) manualGain[i] = static_cast<uint16_t>(wbGain[i]);
    scheme = kAWBSchemeManual;
    manualMode = 0;
  } else if (suspended && !lock) {
    // Unlocking goes to automatic whatever scheme ran before the lock, and does not consult
    // schemeSet.
    scheme = kAWBSchemeAutomatic;
    manualColorCalActive = 0;
  }
  // Stored last because both branches above compare the request with the old state.
  suspended = lock;
}

// The temperature is stored even when unlocked, but it selects the manual scheme just while the
// lock is held. The value is not checked against GetManualCCTRange.
void CAWBAFE::SetManualCCT(uint32_t cct, uint32_t tag) {
  manualCCT = cct;
  if (!suspended) return;
  manualCCTTag = tag;
  manualMode = 1;
  scheme = kAWBSchemeManual;
  // The newest request wins, so the tag of a gain request is dropped; SetManualWBGain does the
  // same to the temperature tag.
  manualGainTag = kNoTag;
}

// Lock first, then call this: gains stored while unlocked are overwritten by the copy in the next
// Suspend(true).
void CAWBAFE::SetManualWBGain(uint16_t r, uint16_t g, uint16_t b, uint32_t tag) {
  manualGain[0] = r;
  manualGain[1] = g;
  manualGain[2] = b;
  if (!suspended) return;
  manualMode = 0;
  manualGainTag = tag;
  scheme = kAWBSchemeManual;
  manualCCTTag = kNoTag;
}

void CAWBAFE::SetManualColorCalGain(uint16_t r, uint16_t b) {
  // The limits are about 0.85 and 1.15 in Q14. A value outside them is replaced by 1.0, not
  // clamped: 19000 becomes 16384, and the other channel is judged on its own.
  const auto keep = [](uint16_t v) { return v >= 13926 && v <= 18842 ? v : uint16_t{16384}; };
  manualColorCalGain[0] = keep(r);
  manualColorCalGain[1] = keep(b);
  // Gains given while unlocked are kept but not activated, and a later lock does not activate them
  // either; the call has to be repeated under the lock.
  if (suspended) manualColorCalActive = 1;
}

void CAWBAFE::GetManualCCTRange(uint32_t* low, uint32_t* high) const {
  *low = 2500;
  *high = 6500;
}

// Takes effect at once, even under the lock, and leaves the suspended flag and the manual tags
// alone.
void CAWBAFE::SetScheme(eAWBScheme value) {
  scheme = value;
  schemeSet = 1;
}

int CAWBAFE::Info() const {
  int written = CObject::Info();
  if (stats != nullptr) {
    // The max guards the division against a zero tile count: a region 1920 wide prints 60 for 32
    // tiles and 1920 for none. The enclosing null test covers the time before statistics arrive.
    written += InfoPrint("  numTilesX=%d, numTilesY=%d, tileW=%d, tileH=%d, windowSize=%d\n",
                         int{stats->numTilesX}, int{stats->numTilesY},
                         int{stats->tileRegionWidth} / std::max(1, int{stats->numTilesX}),
                         int{stats->tileRegionHeight} / std::max(1, int{stats->numTilesY}),
                         static_cast<int>(uint32_t{stats->awbWindowSize[0]}));
  }
  written += InfoPrint("  newCCTEstimate=%d \n", static_cast<int>(newCCTEstimate));
  written += CLogger::Print(" stable = %s\n", stable ? "YES" : "NO");
  return written;
}

}  // namespace q6isp
