// One call of face-driven exposure, as a short sequence of named steps over one frame's working
// values: the trimmed scene average, the tracked face average and weight, the scene target from the
// histogram key, the dark and bright face corrections, the face status, the weight filter, the
// blend and the change limit, and the local tone-mapping ratio.
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEFDAssistQ8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "vrn/core/CLogger.h"

using namespace q6isp;

namespace {
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAEAFEFDAssistQ8";

constexpr int kGrid = 16;
constexpr int kTiles = kGrid * kGrid;
constexpr int kBins = 256;
// Weights, keys and slopes are fixed-point numbers in 1024ths, so a product of a weight and a
// brightness is brought back with a shift by 10, and a product of two such factors with a shift by
// 20.
constexpr int kOne = 1024;        ///< 1.0 of weights and ratios.
constexpr int kDarkFace = 80;     ///< A face ending below this is too dark.
constexpr int kBrightFace = 240;  ///< A face ending above this is too bright.
// DarkFace uses this as the highest brightness the scene average may reach once exposure has been
// raised for the face.
constexpr int kMaxSceneAverage = 400;
// Counts calls in a row with at least one tracked face or body. LimitChange turns PRESENT into
// STABLE at this count.
constexpr uint16_t kStableFrames = 24;

/// Rows and columns 5 to 10 of the centre table that flash weighting meters with; zero elsewhere.
constexpr int kCentreFirst = 5;
// The entries add up to 16376, close to the total of 16384 that the trim limits in SceneAverage
// assume. A change to the table should keep that sum, or the trimmed shares shift.
constexpr uint16_t kCentreTable[6][6] = {
    {0, 2, 14, 14, 2, 0},           {2, 85, 502, 502, 85, 2}, {14, 502, 2973, 2973, 502, 14},
    {14, 502, 2973, 2973, 502, 14}, {2, 85, 502, 502, 85, 2}, {0, 2, 14, 14, 2, 0}};

uint32_t CentreWeight(int r, int c) {
  const int i = r - kCentreFirst;
  const int j = c - kCentreFirst;
  if (i < 0 || i >= 6 || j < 0 || j >= 6) return 0;
  return kCentreTable[i][j];
}

/// The fixed array of 256 keys in ascending order, by Shell sort with fixed gaps.
void ShellSort(uint32_t (&keys)[kTiles]) {
  // The last gap must be 1: that pass is a plain insertion sort and is what guarantees the order.
  // The wider gaps before it only shorten the distance keys still have to move.
  constexpr int kGaps[] = {112, 48, 21, 7, 3, 1};
  for (const int gap : kGaps) {
    for (int i = gap; i < kTiles; ++i) {
      const uint32_t key = keys[i];
      int j = i;
      for (; j >= gap && keys[j - gap] > key; j -= gap) keys[j] = keys[j - gap];
      keys[j] = key;
    }
  }
}

// Goes through SaturateCast because a plain cast of a float outside the int range is undefined
// behaviour. Callers that want rounding to nearest add 0.5f themselves.
int Trunc(float value) { return base::SaturateCast<int>(value); }

/// One call's working values and steps.
class FaceExposureStep {
 public:
  // State and parameters are dereferenced here, so both pointers must be set. The other pointers
  // of the store are optional and are tested before use. Only references are kept, so the three
  // arguments must outlive the object.
  FaceExposureStep(const sFDAEFrame& frame, const sFDAEStore& store, sFDAEResult& result)
      : in_(frame), s_(*store.state), w_(*store.parameters), store_(store), out_(result) {}

  // The order matters. SceneAverage supplies the exposure change that the tracker and the
  // extrapolated face averages need, and DarkAndBrightFaces needs both the scene average and the
  // scene target. LimitChange stores this call's averages as the last ones, so it has to follow
  // every step that still reads the earlier values.
  void Run() {
    Start();
    SceneAverage();
    FacesAndBodies();
    SceneTarget();
    // The test for a nonzero face average also protects BoostTowards, which divides by it.
    if (in_.bdaeEnabled != 0 && fw_ > 0 && fA_ != 0) DarkAndBrightFaces();
    Caps();
    Status();
    FilterWeight();
    Blend();
    LimitChange();
    LocalToneMapping();
  }

 private:
  template <typename... Arguments>
  void Log(const char* format, Arguments... arguments) const {
    // Only the printing is conditional. The arguments are evaluated at each call even with logging
    // off, which is why divisions inside them carry their own zero checks.
    if ((in_.debugFlags & fdae_debug::kStepLogs) != 0) CLogger::Print(format, arguments...);
  }

  void Start();
  void SceneAverage();
  void FacesAndBodies();
  void SceneTarget();
  void DarkAndBrightFaces();
  // Result of BoostTowards: k is the gain that takes the face average to the aim, wMin the weight
  // solved for that gain, b that weight after clamping, and weight the softened value that the
  // callers go on with.
  struct Boost {
    float k;
    int wMin;
    int b;
    int weight;
  };
  Boost BoostTowards(int aim, int weight);
  int DarkFace(int e, int t);
  int BrightFace(int wc, int e, int t);
  void Caps();
  void Status();
  void FilterWeight();
  void Blend();
  void LimitChange();
  void LocalToneMapping();

  // Average that metering would report at a given face weight. With weight 256, face 40 and scene
  // 100 it is (256*40 + 768*100) >> 10 = 85.
  int Expected(int weight) const { return (weight * fA_ + (kOne - weight) * sA_) >> 10; }
  // Target that belongs to Expected at the same weight. Exposure moves by target over average, so
  // a face is predicted to end at fA_ * ExpectedTarget / Expected, the quantity tested in
  // DarkAndBrightFaces.
  int ExpectedTarget(int weight) const { return (sT_ * (kOne - weight) + weight * fT_) >> 10; }
  // Stands in for a face that can't be measured now: the last face average scaled by the exposure
  // change. A last average of 60 with a change of 2.0 gives 120. A rounding of 0.5 gives the
  // nearest integer and 0 truncates.
  int Extrapolated(float rounding) const {
    return Trunc(expoChange_ * static_cast<float>(s_.lastFaceAverage) + rounding);
  }

  const sFDAEFrame& in_;
  sCAEFDExposureState& s_;
  const sCAEFDExposureParameters& w_;
  const sFDAEStore& store_;
  sFDAEResult& out_;
  // A parallel result set that uses the tracker's non-filtered values and the caller's scene
  // target, and skips the weight filter and the change limit. It is copied out at the end of
  // LimitChange.
  sNonFilterParameters nf_{};
  sBodyDebug* body_ = nullptr;
  CDervoAETracking* tracker_ = nullptr;
  // Copy of the caller's flag taken at the start, so later steps of this call still see the reset
  // after the flag itself is cleared.
  bool reset_ = false;

  // LimitChange works with this value so that rounding steps of the scene average don't show up as
  // brightness changes.
  float unrounded_ = 0;  ///< Scene average before rounding.
  int sA_ = 0;
  int sT_ = 0;
  int fA_ = 0;
  // Face weight as derived from the tracked area and then corrected. It can exceed 1024 for large
  // faces until Caps bounds it into wn_.
  int fw_ = 0;
  int fT_ = 0;
  int wn_ = 0;
  // Starts as the filtered weight from the state. Blend may raise it for a bright face and then
  // caps it, and LocalToneMapping reuses the result.
  int blend_ = 0;
  int faceTarget_ = 0;  ///< F of the blend.
  float expoChange_ = 1.0f;
  uint32_t low_ = 0;
  uint32_t centre_ = 0;
  uint32_t high_ = 0;
  int key_ = 0;
};

void FaceExposureStep::Start() {
  if (store_.debug != nullptr) *store_.debug = {};
  body_ = store_.bodyDebug;
  if (body_ != nullptr) *body_ = {};
  reset_ = store_.resetFlag != nullptr && *store_.resetFlag;
  if (reset_) {
    s_ = {};
    // The last averages become 1 rather than 0 because the step 1 log divides by the last scene
    // average. Being below the threshold of 10, they also can't start the change limit.
    s_.lastSceneAverage = 1;
    s_.lastAEAverage = 1;
    s_.lastSceneAverageF = 1.0f;
    s_.lastAEAverageF = 1.0f;
  } else {
    ++s_.frameID;
  }
  tracker_ = getDervoTrackerForChannel(in_.channel);
  // The tracker keeps its own history per channel, so it is reset together with the state and
  // before FacesAndBodies feeds it this frame.
  if (reset_ && tracker_ != nullptr) tracker_->reset();
  // The mask is built anew on each call, so a debug bit that is switched off takes effect at the
  // next call. The setter takes no channel.
  uint32_t flags = dervo_flags::kTable | dervo_flags::kWarnings;
  if ((in_.debugFlags & fdae_debug::kStepLogs) != 0) {
    flags |= dervo_flags::kDetections | dervo_flags::kCreation | dervo_flags::kPrediction;
  }
  if ((in_.debugFlags & fdae_debug::kTrackerOverlay) != 0) flags |= dervo_flags::kOverlay;
  setDervov2DebugFlags(flags);
  nf_.faceWeight = 0;
  fT_ = w_.faceTarget;

  Log("BDAE[%d]:xxx firstFrame %d state->frameID %d resetFlag %d faceWeightMultiplier %f\n\n",
      in_.channel, in_.firstFrame, s_.frameID, reset_,
      static_cast<double>(in_.faceWeightMultiplier));
  Log("BDAE[%d]:faceCnt %d\n", in_.channel, in_.detectorRectCount);
  for (int i = 0; i < in_.detectorRectCount && in_.detectorRects != nullptr; ++i) {
    const sCIspFDRect& r = in_.detectorRects[i];
    Log("BDAE[%d]:%f %f\n", in_.channel,
        in_.windowWidth != 0 ? static_cast<double>(r.x) / in_.windowWidth : 0.0,
        in_.windowHeight != 0 ? static_cast<double>(r.y) / in_.windowHeight : 0.0);
    Log("BDAE[%d]:%d %d %d %d region %d %d\n", in_.channel, r.x, r.y, r.width, r.height,
        in_.windowWidth, in_.windowHeight);
  }
}

// Step 1: the trimmed, weighted scene average and the exposure change since the last call.
void FaceExposureStep::SceneAverage() {
  uint32_t master = in_.channel;
  uint32_t master3A = in_.channel;
  // Without a configurator both masters stay equal to the channel. The flash weighting test needs
  // them to be 1 and 0, so it can't succeed then and the frame's own tile weights are used.
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    master = configurator->MasterChannelGet(in_.channel);
    master3A = configurator->Master3AChannelGet(in_.channel);
  }
  const bool flashWeighting = master == 1 && master3A == 0 && in_.flashWeightingAllowed;
  const uint32_t threshold = flashWeighting ? 800 : 650;

  uint32_t keys[kTiles];
  for (int r = 0; r < kGrid; ++r) {
    for (int c = 0; c < kGrid; ++c) {
      const uint32_t l = in_.tileBrightness[r][c];
      const uint32_t w = flashWeighting ? CentreWeight(r, c) : in_.tileWeights[r][c];
      // Brightness sits in the upper 16 bits and weight in the lower 16, so one integer sort
      // orders tiles by brightness and carries each weight along. The weight must stay below
      // 65536, or it would spill into the brightness.
      uint32_t key = (l << 16) + w;
      // During preflash, tiles above the threshold gain weight linearly with brightness. At
      // threshold 650 a tile of 837 gets 187/374*1.5 + 1 = 1.75, so a weight of 100 becomes 175.
      if (in_.preflash && l > threshold) {
        const float boost = static_cast<float>(l - threshold) / 374.0f * 1.5f + 1.0f;
        key = (l << 16) | base::SaturateCast<uint32_t>(boost * static_cast<float>(w));
      }
      keys[r * kGrid + c] = key;
    }
  }
  ShellSort(keys);

  // Trims are in 1024ths of a total weight of 16384, hence the factor 16. A darkTrim of 51 skips
  // tiles until 816 of the weight has passed, and a brightTrim of 51 drops what lies beyond 15568.
  const int64_t darkLimit = 16 * int64_t{w_.darkTrim};
  const int64_t brightLimit = 16384 - 16 * int64_t{w_.brightTrim};
  int64_t running = 0;
  uint64_t sum = 0;
  uint64_t total = 0;
  uint32_t dark = 0;
  uint32_t bright = 0;
  for (const uint32_t key : keys) {
    const uint32_t l = key >> 16;
    const uint32_t w = key & 0xFFFF;
    // The tile's own weight is added before the tests. The tile that reaches the dark limit is
    // therefore counted in full, while the one that passes the bright limit is dropped in full.
    // Preflash keeps its brightest tiles.
    running += w;
    if (running < darkLimit) {
      ++dark;
    } else if (!in_.preflash && running > brightLimit) {
      ++bright;
    } else {
      sum += uint64_t{w} * l;
      total += w;
    }
  }
  // If all weight is trimmed away or zero, the scene average becomes 0 instead of dividing by
  // zero.
  unrounded_ = total != 0 ? static_cast<float>(sum) / static_cast<float>(total) : 0.0f;
  sA_ = Trunc(unrounded_ + 0.5f);
  nf_.sceneAverage = static_cast<uint32_t>(sA_);
  if (store_.debug != nullptr) {
    store_.debug->darkTrimmed = dark;
    store_.debug->brightTrimmed = bright;
  }
  Log("BDAE[%d]:Step 1/Scene: hi=%d (%d tiles)/ lo=%d (%d tiles) => sceneAverage=%d\n", in_.channel,
      static_cast<int>(brightLimit), bright, static_cast<int>(darkLimit), dark, sA_);

  // The ratio has to be taken before lastEIT is overwritten. A stored 0 means there is nothing to
  // compare with and gives a neutral 1.0. An EIT of 20000 after 10000 gives 2.0.
  expoChange_ =
      s_.lastEIT != 0 ? static_cast<float>(in_.eit) / static_cast<float>(s_.lastEIT) : 1.0f;
  s_.lastEIT = in_.eit;
  Log("BDAE[%d]:Step 1/Scene: EIT=%llu => expoChange: %.3f scCh=%.3f\n", in_.channel,
      static_cast<unsigned long long>(in_.eit), static_cast<double>(expoChange_),
      static_cast<double>(unrounded_ / s_.lastSceneAverageF));
}

// Step 2: the faces and bodies of the detector's node, through the channel's tracker.
void FaceExposureStep::FacesAndBodies() {
  _sROIInfoNode* node = in_.node;
  // A channel without a tracker is a channel without detections.
  if (node == nullptr || tracker_ == nullptr) {
    fA_ = 0;
    fw_ = 0;
  } else {
    if (body_ != nullptr) body_->nodeFrameNumber = node->frameNumber;
    uint32_t faces = node->faceCount;
    // A count beyond the array size is replaced by zero, not clamped, so no entry of such a node
    // is used and no index can run past the array. The object count below gets the same treatment.
    if (faces > _sROIInfoNode::kFaces) {
      CLogger::Print("Dervo2 !!!WARNING!!!Invalid Dervo input for face: %u=0x%x => force 0\n",
                     faces, faces);
      faces = 0;
    }
    for (uint32_t i = 0; i < faces; ++i) {
      _sWindowtem& r = node->faces[i].face;
      // Source and destination are the same rectangle, so the caller's node is changed in place.
      // Running the step twice on one node would map its rectangles twice.
      MapObjectAbsoluteRectToStats(in_.windowX, in_.windowY, in_.windowWidth, in_.windowHeight,
                                   in_.channel, in_.skipSecondCrop, node->frameNumber, in_.shiftH,
                                   in_.shiftV, in_.scaleH, in_.scaleV, &r, &r);
    }
    uint32_t objects = node->objectCount;
    if (objects > _sROIInfoNode::kObjects) {
      CLogger::Print("Dervo2 !!!WARNING!!!Invalid Dervo input for objects: %u=0x%x => force 0\n",
                     objects, objects);
      objects = 0;
    }
    for (uint32_t i = 0; i < objects; ++i) {
      _sWindowtem& r = node->objects[i].rect;
      MapObjectAbsoluteRectToStats(in_.windowX, in_.windowY, in_.windowWidth, in_.windowHeight,
                                   in_.channel, in_.skipSecondCrop, node->frameNumber, in_.shiftH,
                                   in_.shiftV, in_.scaleH, in_.scaleV, &r, &r);
    }
    // The exposure change and the debug record are handed over before Process, so they are in
    // place while it handles this frame.
    tracker_->setExpoChange(expoChange_);
    tracker_->setBodyDebug(body_);
    if (body_ != nullptr) {
      body_->cameraOrientation = node->cameraOrientation;
      // An index outside the array means no object is selected, and the score keeps its cleared
      // value.
      if (node->selectedObjectIndex < _sROIInfoNode::kObjects) {
        body_->selectedScore =
            base::SaturateCast<uint32_t>(node->objects[node->selectedObjectIndex].score * 1024.0f);
      }
    }
    Log("Dervo2[%d]:Dervov2 ============ faceCntDervo %d objCntDervo %d (camera_orientation=%d) "
        "============\n",
        in_.channel, faces, objects, node->cameraOrientation);
    tracker_->Process(in_.channel, node->timestamp, node->frameNumber, in_.tileBrightness,
                      in_.coverage, node->faces, static_cast<int>(faces), node->objects,
                      static_cast<int>(objects), in_.flashSequence);
    int average = 0;
    int area = 0;
    int nfAverage = 0;
    int nfArea = 0;
    tracker_->getFaceAverageAndWeight(&average, &area, &nfAverage, &nfArea);
    const double eitScale = in_.eit != 0 ? 1e6 / static_cast<double>(in_.eit) : 0.0;
    Log("Dervo2[%d]:Filtered: faceAverage=%d area=%d (%.1f tiles) f/EIT=%.3f\n", in_.channel,
        average, area, area / 256.0, average * eitScale);
    Log("Dervo2[%d]:NonFiltered: faceAverage=%d area=%d (%.1f tiles) f/EIT=%.3f\n", in_.channel,
        nfAverage, nfArea, nfArea / 256.0, nfAverage * eitScale);
    // The non-filtered weight grows half as fast with area as the filtered one below, with a
    // factor of 4 instead of 8.
    nf_.faceWeight = 4 * sqrti(static_cast<uint32_t>(std::max(nfArea, 0)));
    nf_.faceAverage = static_cast<uint32_t>(std::max(nfAverage, 0));
    std::memcpy(s_.faceMap, tracker_->tileMap(), sizeof(s_.faceMap));
    if (store_.deepShadow != nullptr) {
      const sDeepShadowIndicators& shadow = tracker_->getDeepShadowIndicators();
      store_.deepShadow->inContrast = shadow.inContrast;
      store_.deepShadow->outContrast = shadow.outContrast;
    }
    fA_ = average;
    // Area is in 256ths of a tile, and its square root makes the weight follow face size rather
    // than face surface. Four tiles are 1024, the root is 32 and the weight 256, a quarter. The
    // full grid would give 2048, which Caps later bounds.
    fw_ = static_cast<int>(8 * sqrti(static_cast<uint32_t>(std::max(area, 0))));
    Log("Dervo2[%d]:=> faceWeight=%d = 8 * sqrti(area=%d)\n", in_.channel, fw_, area);
  }
  // A multiplier of zero or less leaves the weight as it is; it doesn't switch the face off.
  if (in_.faceWeightMultiplier > 0) {
    fw_ = Trunc(static_cast<float>(fw_) * in_.faceWeightMultiplier);
    Log("BDAE[%d]:faceWeight %d (x faceWeightMultiplier %f)\n", in_.channel, fw_,
        static_cast<double>(in_.faceWeightMultiplier));
  }
  if (body_ != nullptr) {
    body_->faceWeight = static_cast<uint32_t>(fw_);
    body_->trackerFaceAverage = static_cast<uint32_t>(fA_);
    // Ratio in 1024ths: body 150 over scene 100 gives 1536, which is 1.5. A black scene yields the
    // largest positive int instead of a division by zero.
    body_->bodyToScene =
        sA_ != 0 ? (body_->bodyAverage << 10) / static_cast<uint32_t>(sA_) : 0x7FFFFFFF;
  }
}

// Step 3: the scene target from the histogram key, with the high-key correction.
void FaceExposureStep::SceneTarget() {
  // A null histogram is treated as all zeros. The pixel count is then 0, the percentile bins are
  // all 0, and the later divisions take their zero branches.
  static constexpr uint32_t kEmpty[kBins] = {};
  const uint32_t* h = in_.histogram != nullptr ? in_.histogram : kEmpty;
  uint64_t n = 0;
  for (int i = 0; i < kBins; ++i) n += h[i];
  if ((in_.debugFlags & fdae_debug::kHistogramCopy) != 0) {
    std::memcpy(s_.histogram, h, sizeof(s_.histogram));
  }
  // Returns the first bin where the running count reaches the wanted share. With 10000 pixels and
  // a part of 512, that is the bin holding the 5000th pixel. The fallback to the last bin applies
  // only to parts above 1024.
  const auto percentileBin = [&](int16_t part) {
    const uint64_t wanted = (n * static_cast<uint32_t>(part)) >> 10;
    uint64_t cumulative = 0;
    for (uint32_t i = 0; i < kBins; ++i) {
      cumulative += h[i];
      if (cumulative >= wanted) return i;
    }
    return uint32_t{kBins - 1};
  };
  low_ = percentileBin(w_.lowPercentile);
  centre_ = percentileBin(w_.centerPercentile);
  high_ = percentileBin(w_.highPercentile);
  nf_.sceneTarget = in_.callerSceneTarget;
  nf_.faceTarget = static_cast<uint32_t>(fT_);

  // Maps lux to 0..1 on a log scale: 0 lux gives 0, 7 lux gives a third, and 511 lux or more gives
  // 1.
  const float luxEqual = std::min(std::log2(static_cast<float>(in_.sceneLux) + 1.0f) / 9.0f, 1.0f);
  // Compares the centre percentile with the midpoint of the low and high ones. Bins 40, 120 and
  // 200 give 120*2048/240 = 1024, an even spread. A centre of 60 gives 512, a darker scene.
  const int histogramKey =
      low_ + high_ != 0 ? static_cast<int>(centre_ * 2048 / (low_ + high_)) : 0;
  Log("BDAE[%d]:Step 3: sceneTgt=%d =/ Scene key: histo=>scale=2*center(%d: %.1f%%) / (low(%d: "
      "%.1f%%) + high(%d: %.1f%%) = %.1f\n",
      in_.channel, w_.sceneTarget, centre_, w_.centerPercentile * 100.0 / kOne, low_,
      w_.lowPercentile * 100.0 / kOne, high_, w_.highPercentile * 100.0 / kOne,
      histogramKey / 1024.0);
  Log("BDAE[%d]:Step 3: sceneLux=%u => luxEqual=%f\n", in_.channel, in_.sceneLux,
      static_cast<double>(luxEqual));

  // Re-bin on a cube-root scale and compare the plain mean bin with a compressed (powered) mean.
  const auto minimum = static_cast<uint64_t>(Trunc(static_cast<float>(n) * 0.0005f));
  // At 0 lux the exponent is 1, so the powered mean equals the plain one and the ratio stays near
  // 1024. From 511 lux on it is 1/4: a bin of 10000 pixels then counts as 10 and one of 16 as 2,
  // so large areas dominate far less.
  const float exponent = 1.0f / (3.0f * luxEqual + 1.0f);
  uint64_t meanWeighted = 0;
  uint64_t meanMass = 0;
  uint64_t poweredWeighted = 0;
  uint64_t poweredMass = 0;
  float start = 0;
  for (int i = 0; i < kBins; ++i) {
    // Since (i+1)^3 - i^3 = 3i(i+1) + 1, new bin i ends at (i+1)^3 / 65536 on the old scale. Bin
    // 127 ends at 32 and bin 255 at 256. The minimum guards against accumulated float error
    // passing the last bin.
    const float end = std::min(start + static_cast<float>(3 * i * (i + 1) + 1) / 65536.0f,
                               static_cast<float>(kBins));
    const int first = static_cast<int>(std::floor(start));
    const int last = static_cast<int>(std::floor(end));
    float mass = 0;
    if (first == last) {
      mass = (end - start) * static_cast<float>(h[first]);
    } else {
      // Adds the old bins from first up to last, then the covered part of last, and finally takes
      // off the part of first that lies before start. For 10.25 to 12.5 this is h[10] + h[11] +
      // 0.5*h[12] - 0.25*h[10]. When last is 256 there is no such bin to read.
      uint64_t whole = 0;
      for (int b = first; b < last; ++b) whole += h[b];
      // The share of the last old bin joins the integer sum, truncated with it.
      if (last < kBins) {
        whole = static_cast<uint64_t>(
            std::max(Trunc(static_cast<float>(whole) +
                           (end - static_cast<float>(last)) * static_cast<float>(h[last])),
                     0));
      }
      mass = static_cast<float>(whole) -
             (start - static_cast<float>(first)) * static_cast<float>(h[first]);
    }
    start = end;
    const auto m = static_cast<uint64_t>(std::max(Trunc(mass), 0));
    if (m < minimum) continue;
    const auto p =
        static_cast<uint64_t>(std::max(Trunc(std::pow(static_cast<float>(m), exponent)), 0));
    meanWeighted += static_cast<uint64_t>(i) * m;
    meanMass += m;
    poweredWeighted += static_cast<uint64_t>(i) * p;
    poweredMass += p;
  }
  const int mean =
      meanMass != 0 ? Trunc(static_cast<float>(meanWeighted) / static_cast<float>(meanMass) + 0.5f)
                    : 0;
  // The lower bound of 1 keeps the division below valid when the powered mean is zero.
  const int powered = std::max(
      poweredMass != 0
          ? Trunc(static_cast<float>(poweredWeighted) / static_cast<float>(poweredMass) + 0.5f)
          : 0,
      1);
  int ratio = Trunc(static_cast<float>(mean) / static_cast<float>(powered) * 1024.0f);
  Log("BDAE[%d]:Step 3: meanRatio=%f = mean(%d) / poweredMean(%d)\n", in_.channel, ratio / 1024.0,
      mean, powered);

  // One part of this frame's percentile key to seven parts of the caller's previous key: 512 after
  // 1024 gives (512 + 7168) / 8 = 960.
  const int smoothed = (histogramKey + 7 * in_.previousKey) / 8;
  if (store_.debug != nullptr) store_.debug->smoothedKey = static_cast<uint32_t>(smoothed);
  const int beforeTrim = ratio;
  // The smoothed key can only lift the ratio, by a quarter of the gap. A ratio of 800 with a
  // smoothed key of 960 becomes 840, while a ratio above the smoothed key is kept.
  if (ratio < smoothed) ratio += (smoothed - ratio) / 4;
  Log("BDAE[%d]:Step 3:Trim? scale = %d >? trimmed=%d => %d\n", in_.channel, beforeTrim, smoothed,
      ratio);
  key_ = std::min<int>(std::max<int>(ratio, w_.minSceneKey), w_.maxSceneKey);
  Log("BDAE[%d]:Step 3:Boundaries: %d..%d => scale=%d\n", in_.channel, w_.minSceneKey,
      w_.maxSceneKey, key_);

  const int64_t target = w_.sceneTarget;
  if (key_ <= kOne) {
    // 1048576 is 1.0 with 20 fractional bits, since key and slope bring 10 each, and the 64-bit
    // product avoids overflow. Key 512, slope 512 and target 200 give a factor of 0.75 and a
    // result of 150.
    sT_ = static_cast<int>((((int64_t{key_} - kOne) * w_.lowKeySlope + 1048576) * target) >> 20);
    Log("BDAE[%d]:Step 3:Low key: Correct scene key: default(%d) * scale(%.2f) * c(%.2f) + "
        "(1-c)*sceneTarget => %d\n",
        in_.channel, w_.sceneTarget, key_ / 1024.0, w_.lowKeySlope / 1024.0, sT_);
  } else {
    sT_ = static_cast<int>((((int64_t{key_} - kOne) * w_.highKeySlope + 1048576) * target) >> 20);
    Log("BDAE[%d]:Step 3:High key correction: %d => sceneTarget: %d => new scene target=int(%f)\n",
        in_.channel, key_, w_.sceneTarget, static_cast<double>(sT_));
    // Saturated pixels pull the target back towards the default.
    int c = n != 0
                ? Trunc(static_cast<float>(h[kBins - 1]) * 1024.0f / static_cast<float>(n) - 51.2f)
                : 0;
    Log("BDAE[%d]:Step 3:High key: c=saturated=histo[255==BINS=%d]=%d/pixCnt=%d => c=%d\n",
        in_.channel, kBins, h[kBins - 1], static_cast<int>(n), c);
    if (c > 0) {
      c = std::min(4 * c, kOne);
      sT_ = static_cast<int>(((int64_t{kOne} - c) * sT_ + int64_t{c} * target) >> 10);
      Log("BDAE[%d]:Step 3:High key: Correct scene key: default(%d) * c(%.2f) + (1-c)*sceneTarget "
          "=> %d\n",
          in_.channel, w_.sceneTarget, c / 1024.0, sT_);
    }
  }
  if (store_.debug != nullptr) store_.debug->sceneTarget = static_cast<uint32_t>(sT_);
}

// Step 4: raise the weight of a face that would end too dark, limit it by the brightest scene
// average allowed, and the same for a face that would end too bright.
void FaceExposureStep::DarkAndBrightFaces() {
  const int e = Expected(fw_);
  const int t = ExpectedTarget(fw_);
  if (body_ != nullptr) {
    body_->entering[0] = static_cast<uint32_t>(fw_);
    body_->entering[1] = static_cast<uint32_t>(fA_);
    body_->entering[2] = static_cast<uint32_t>(t);
  }
  Log("Dervo2[%d]:Step 4/DarkFace? exp face average=(1-fw(%.3f)*sceneAverage(%d) + "
      "fw(%.3f)*faceTarget(%d)=%d\n",
      in_.channel, 1 - fw_ / 1024.0, sA_, fw_ / 1024.0, fA_, e);
  Log("Dervo2[%d]:Step 4/DarkFace? target=(1-fw(%.3f)*sceneTarget(%d) + "
      "fw(%.3f)*faceTarget(%d)=%d\n",
      in_.channel, 1 - fw_ / 1024.0, sT_, fw_ / 1024.0, fT_, t);
  Log("Dervo2[%d]:Step 4/DarkFace? expectedFaceAve=%d*%d/%d=%.1f in [minFaceAve=%d..maxScAv=%d]?\n",
      in_.channel, t, fA_, e, e != 0 ? static_cast<double>(t) * fA_ / e : 0.0, kDarkFace,
      kMaxSceneAverage);
  Log("BDAE[%d]:Step 4/DarkFace? faceAverage=%d sceneAverage=%d ratio f/s=%f average=%d target=%d "
      "predicted face %d\n",
      in_.channel, fA_, sA_, sA_ != 0 ? static_cast<double>(fA_) / sA_ : 0.0, e, t,
      e != 0 ? static_cast<int>(int64_t{t} * fA_ / e) : 0);
  int wc = fw_;
  int eNow = e;
  int tNow = t;
  // Tests whether the predicted face t * fA_ / e is below 80, multiplied out so that e may be
  // zero. With t = 200, fA_ = 20 and e = 80 the face would end at 50, so it counts as dark.
  if (int64_t{t} * fA_ < int64_t{e} * kDarkFace) {
    wc = DarkFace(e, t);
    eNow = Expected(wc);
    tNow = ExpectedTarget(wc);
  }
  int w3 = wc;
  // The bright test uses the average and target recomputed for the weight that DarkFace returned,
  // so a dark correction that overshoots is caught here.
  if (int64_t{eNow} * kBrightFace < int64_t{tNow} * fA_) w3 = BrightFace(wc, eNow, tNow);
  if (w3 != fw_) {
    // Fades the correction in with face weight, from none at 128 to full at 256, which without a
    // multiplier means one to four tiles. At weight 192 only half applies: a corrected weight of
    // 400 becomes 192 + 0.5*208 = 296.
    const float coef = std::min(std::max(static_cast<float>(fw_ - 128) / 128.0f, 0.0f), 1.0f);
    const int corrected = Trunc(coef * static_cast<float>(w3 - fw_) + static_cast<float>(fw_));
    Log("BDAE[%d]:Step4/Dark|Bright: final corr on weight: corrected=%d but orig=%d (%.2f tiles) "
        "=> coef=%.2f => corr weight=%d\n",
        in_.channel, w3, fw_, (fw_ / 8.0) * (fw_ / 8.0) / 256.0, static_cast<double>(coef),
        corrected);
    fw_ = corrected;
  }
}

// The weight that would bring a face to `aim` (80 for a dark face, 240 for a bright one) from
// `weight`, a third of the way from it, with body debug words 49-51, 43 and 44.
FaceExposureStep::Boost FaceExposureStep::BoostTowards(int aim, int weight) {
  // Solves ExpectedTarget(w) = k * Expected(w) for w, which gives w = n / (n - fT_ + aim). For aim
  // 80, face 40, scene 100, scene target 150 and face target 120: k = 2, n = -50, d = -90, and w
  // is 568 of 1024. There target 133.3 over average 66.7 is the wanted 2.
  const float k = static_cast<float>(aim) / static_cast<float>(fA_);
  const int expectedScene = Trunc(k * static_cast<float>(sA_));
  const int n = sT_ - expectedScene;
  int d = n - fT_ + aim;
  if (d == 0) {
    if (aim == kDarkFace) {
      CLogger::Error(vrn::prefix::kWarning, kLogSource, __LINE__,
                     "Divide by 0: Den = sceneTarget(%d) - expectedSceneAve(%d) - faceTarget(%d) + "
                     "minFaceAve(%d)=0",
                     sT_, expectedScene, fT_, aim);
    } else {
      CLogger::Error(vrn::prefix::kWarning, kLogSource, __LINE__,
                     "Divide by 0: Den = sceneTarget(%d) - expectedSceneAve(%d) - faceTarget(%d) + "
                     "maxFaceAve(%d)=0",
                     sT_, expectedScene, fT_, aim);
    }
    // With a denominator of 1 the quotient can be huge, but the clamp of b keeps it between the
    // given weight and 1024.
    d = 1;
  }
  Boost boost{.k = k, .wMin = static_cast<int>(int64_t{n} * kOne / d)};
  // A solution below the given weight is ignored. The result then moves two thirds of the way from
  // the weight to b: 256 and 568 give (256 + 1136) / 3 = 464.
  boost.b = std::min(std::max(weight, boost.wMin), kOne);
  boost.weight = (weight + 2 * boost.b) / 3;
  if (body_ != nullptr) {
    body_->adjusted[0] = static_cast<uint32_t>(boost.weight);
    body_->adjusted[1] = static_cast<uint32_t>(Expected(boost.weight));
    body_->adjusted[2] = static_cast<uint32_t>(ExpectedTarget(boost.weight));
    body_->enhanceFactor = static_cast<uint32_t>(Trunc(k * 100.0f));
    body_->boostedWeight = static_cast<uint32_t>(boost.b);
  }
  return boost;
}

int FaceExposureStep::DarkFace(int e, int t) {
  const Boost boost = BoostTowards(kDarkFace, fw_);
  const int w1 = boost.weight;
  Log("BDAE[%d]:Step 4/DarkFace!! faceWeight %d minFaceWeight %d expectedEnhanceFactor %f "
      "saturated pixels %f\n",
      in_.channel, fw_, boost.wMin, static_cast<double>(boost.k), 0.0);
  Log("BDAE[%d]:Step 4/DarkFace!! adjusted average %d target %d predicted face %d faceWeight %d\n",
      in_.channel, Expected(w1), ExpectedTarget(w1), Trunc(boost.k * static_cast<float>(fA_)), w1);

  // Where the face would land if exposure took the scene average to 400. The same equation as in
  // BoostTowards, with 400/sA_ as the gain, then gives the weight limit. Scene 250, face 40, scene
  // target 150 and face target 120 give 64, a denominator of -306 and a limit of 836.
  const int sceneAtMax = Trunc(static_cast<float>(fA_) * static_cast<float>(kMaxSceneAverage) /
                               static_cast<float>(std::max(sA_, 1)));
  int d2 = (sT_ - kMaxSceneAverage) - fT_ + sceneAtMax;
  if (d2 == 0) {
    CLogger::Error(vrn::prefix::kWarning, kLogSource, __LINE__,
                   "Divide by 0: Den = sceneTarget(%d) - maxSceneAve(%d) - faceTarget(%d) + "
                   "faceAveWhenSceneReachMax(%d)=0",
                   sT_, kMaxSceneAverage, fT_, sceneAtMax);
    d2 = 1;
  }
  // The floor is the face average itself, as the weight limit has always had it.
  const int wMax = std::max(static_cast<int>(int64_t{sT_ - kMaxSceneAverage} * kOne / d2), fA_);
  if (wMax < w1) {
    Log("BDAE[%d]:Step 4/DarkFace!! The boost with fW=%d would be to high=>clip to %d", in_.channel,
        w1, wMax);
  }
  // The limit applies to the whole weight and not just to the added part, so the result can be
  // lower than the weight that entered.
  const int w2 = std::min(w1, wMax);
  if (body_ != nullptr) {
    body_->limited[0] = static_cast<uint32_t>(w2);
    body_->limited[1] = static_cast<uint32_t>(Expected(w2));
    body_->limited[2] = static_cast<uint32_t>(ExpectedTarget(w2));
    body_->darkWeightLimit = static_cast<uint32_t>(wMax);
  }
  Log("BDAE[%d]:Step 4/DarkFace!: after add. adj. average %d target %d predicted scene %d => "
      "faceWeight %d\n",
      in_.channel, Expected(w2), ExpectedTarget(w2),
      e != 0 ? static_cast<int>(int64_t{t} * sA_ / e) : 0, w2);
  return w2;
}

int FaceExposureStep::BrightFace(int wc, int e, int t) {
  const Boost boost = BoostTowards(kBrightFace, wc);
  int w3 = boost.weight;
  Log("BDAE[%d]:Step 4/BrightFace! faceWeight %d minFaceWeight %d expectedEnhanceFactor %f "
      "saturated pixels %f\n",
      in_.channel, wc, boost.wMin, static_cast<double>(boost.k), 0.0);
  Log("BDAE[%d]:Step 4/BrightFace! adjusted average %d target %d predicted face %d => faceWeight "
      "%d\n",
      in_.channel, Expected(w3), ExpectedTarget(w3),
      e != 0 ? static_cast<int>(int64_t{t} * fA_ / e) : 0, w3);
  // In low light a bright face is not bright: ramp the boost in from 10 to 50.
  const int brighter = std::max(sA_, fA_);
  const int boosted = w3;
  if (brighter < 10) {
    Log("BDAE[%d]:Bright face! low light mitigation: brighter=%d => too dark => force min "
        "weight=0\n",
        in_.channel, brighter);
    w3 = wc;
  } else if (brighter <= 49) {
    // Between 10 and 49 the increase is scaled by (brighter - 10) / 40. At 30, a weight of 200
    // boosted to 300 ends at 250. From 50 on, the boost stays whole.
    w3 = wc + (brighter - 10) * (w3 - wc) / 40;
  }
  Log("BDAE[%d]:Bright face+low light: faceAvg=%d sceneAvg=%d => max=%d: ramp %d..%d => faceW %d "
      "vs "
      "%d (orig %d)\n",
      in_.channel, fA_, sA_, brighter, 10, 50, w3, boosted, wc);
  Log("BDAE[%d]:Step 4/Bright face! additional adjustment average %d target %d predicted scene %d "
      "faceWeight %d\n",
      in_.channel, Expected(w3), ExpectedTarget(w3),
      e != 0 ? static_cast<int>(int64_t{t} * sA_ / e) : 0, w3);
  return w3;
}

void FaceExposureStep::Caps() {
  wn_ = std::min<int>(std::max(fw_, 0), w_.maxFaceWeight);
  wn_ = std::max(wn_, 0);
  // The non-filtered weight may go one seventh above the normal maximum: 700 allows 800. It must
  // not pass 1024, because Blend computes kOne - w in unsigned arithmetic, which would wrap.
  const int nfCap = std::min(static_cast<int>(w_.maxFaceWeight) * 8 / 7, kOne);
  nf_.faceWeight = static_cast<uint32_t>(
      std::min<int64_t>(std::max<int64_t>(nf_.faceWeight, 0), std::max(nfCap, 0)));
  if (body_ != nullptr) {
    body_->cappedWeight = static_cast<uint32_t>(wn_);
    body_->faceAverageBeforeStatus = static_cast<uint32_t>(fA_);
    body_->statusBefore = s_.status;
  }
  Log("BDAE[%d]:Step 4:status_old %d state->faceSceneWeight %d\n", in_.channel, s_.status,
      s_.faceSceneWeight);
}

// Step 5: the face status and the face average of faces that faded out.
void FaceExposureStep::Status() {
  int faces = 0;
  int bodies = 0;
  const int n = tracker_ != nullptr ? tracker_->getFaceAndBodyCounts(&faces, &bodies) : 0;
  Log("BDAE[%d]:=== Step 5: determine state->status & estimate face average for fading cases ===\n",
      in_.channel);
  const int before = fA_;
  if (n > 0) {
    if (s_.status == FD_STATUS_APPEARED) {
      s_.status = FD_STATUS_PRESENT;
    } else if (s_.status != FD_STATUS_PRESENT && s_.status != FD_STATUS_STABLE) {
      s_.status = FD_STATUS_APPEARED;
    }
  } else if (s_.status == FD_STATUS_APPEARED || s_.status == FD_STATUS_PRESENT ||
             s_.status == FD_STATUS_STABLE) {
    s_.status = FD_STATUS_LOST;
    fA_ = Extrapolated(0.5f);
    Log("BDAE[%d]:Status=%d : estimated faceAverage=prev(%u)*expChg(%.2f)=%d\n", in_.channel,
        s_.status, s_.lastFaceAverage, static_cast<double>(expoChange_), fA_);
  } else {
    if (s_.status == FD_STATUS_LOST) s_.status = FD_STATUS_FADING;
    // This is still the filtered weight of the previous call, because FilterWeight runs after this
    // step.
    if (s_.faceSceneWeight == 0) {
      if (s_.status != FD_STATUS_INIT) {
        Log("Dervo2[%d]:FD_STATUS_INIT: force faceAverage = 0 (instead of %d x %d)\n", in_.channel,
            s_.lastFaceAverage, s_.faceSceneWeight);
      }
      fA_ = 0;
      s_.status = FD_STATUS_INIT;
    } else {
      fA_ = s_.status != FD_STATUS_INIT ? Extrapolated(0.5f) : 0;
      Log("BDAE[%d]:Status=%d : estimated faceAverage=prev(%u)*expChg(%.2f)=%d\n", in_.channel,
          s_.status, s_.lastFaceAverage, static_cast<double>(expoChange_), fA_);
    }
  }
  Log("BDAE[%d]:Dervo2 tracker: faces.v2: faces(%d)+bodies(%d)=%d F+B, faces=%d / faceAvg:prev=%d "
      "-> %d\n",
      in_.channel, faces, bodies, n, faces, before, fA_);
  if (body_ != nullptr) body_->status = s_.status;
  if (n > 0) {
    // Resetting the opposite counter makes each one count an unbroken run. A single call without
    // detections starts the wait for STABLE again.
    s_.framesWithoutFaces = 0;
    ++s_.framesWithFaces;
  } else {
    s_.framesWithFaces = 0;
    ++s_.framesWithoutFaces;
  }
}

// Steps 6 and 7: the face weight's low-pass filter.
void FaceExposureStep::FilterWeight() {
  int faces = 0;
  int bodies = 0;
  if (tracker_ != nullptr) tracker_->getFaceAndBodyCounts(&faces, &bodies);
  Log("BDAE[%d]:Step 6 === status %d state->faceSceneWeight = %d faceWeight %d faceCnt %d bodyCnt "
      "%d\n",
      in_.channel, s_.status, s_.faceSceneWeight, wn_, faces, bodies);
  if (!in_.firstFrame && !reset_) {
    const uint16_t previous = s_.faceSceneWeight;
    // Keeps 7/8 of the old weight: 800 with no face now becomes 700. The shift rounds down, so a
    // fading weight really gets to 0 (1 becomes 7 >> 3 = 0), which Status needs for INIT. A rising
    // weight can settle up to 7 below its input.
    s_.faceSceneWeight = static_cast<uint16_t>((7 * previous + wn_) >> 3);
    Log("BDAE[%d]:Step7: intendedWeight=%d / prev=%u => fW=%u\n", in_.channel, wn_, previous,
        s_.faceSceneWeight);
    // While the weight is still fading, a face average of 0 would pull the blended average down
    // and brighten the picture, so an estimate takes its place.
    if (fA_ == 0 && s_.faceSceneWeight != 0) {
      fA_ = Extrapolated(0.0f);
      Log("BDAE[%d]:Step7: smoothing face weight (prev=%u)=>extr. "
          "faceAverage=prev(%u)*chg(%.3f)=%d\n",
          in_.channel, previous, s_.lastFaceAverage, static_cast<double>(expoChange_), fA_);
    }
  } else {
    // On a first frame or reset there is no earlier weight to smooth with, so the new one applies
    // at once.
    s_.faceSceneWeight = static_cast<uint16_t>(wn_);
  }
  if (s_.status == FD_STATUS_INIT) fA_ = 0;
  s_.lastFaceAverage = static_cast<uint16_t>(std::max(fA_, 0));
  if (store_.debug != nullptr) {
    store_.debug->lowBin = low_;
    store_.debug->centerBin = centre_;
    store_.debug->highBin = high_;
  }
  for (int r = 0; r < kGrid; ++r) {
    for (int c = 0; c < kGrid; ++c) s_.tileBrightness[r][c] = in_.tileBrightness[r][c];
  }
  Log("BDAE[%d]:Step 7 ==> status %d state->faceSceneWeight = %d faceWeight %d faceCnt %d bodyCnt "
      "%d\n",
      in_.channel, s_.status, s_.faceSceneWeight, wn_, faces, bodies);
}

// Step 8: blend scene and face by the filtered weight.
void FaceExposureStep::Blend() {
  blend_ = s_.faceSceneWeight;
  faceTarget_ = fT_;
  const auto fA = static_cast<float>(fA_);
  const auto fT = static_cast<float>(fT_);
  Log("BDAE[%d]:Step 8: BrightFace? blend, faceAverage=%d >? sceneAverage(%d) * 1.2f=%.1f && "
      ">0.9*ftgt=%f\n",
      in_.channel, fA_, sA_, static_cast<double>(static_cast<float>(sA_) * 1.2f),
      static_cast<double>(0.9f * fT));
  if (blend_ != 0 && fA > 1.2f * static_cast<float>(sA_) && fA > 0.9f * fT) {
    // Rises from 0 at 90% of the face target to 0.2 at 110%. With face and target both 200 it is
    // 0.1, so a blend of 500 grows to about 550, and the face target falls by half of its ninth,
    // to about 189.
    const float increase = std::min(0.2f / (0.2f * fT) * (fA - 0.9f * fT), 0.2f);
    const int old = blend_;
    blend_ = Trunc((1.0f + increase) * static_cast<float>(blend_));
    Log("BDAE[%d]:Step 8/BrightFace: blend old %d*(1+%.3f)=new %d\n", in_.channel, old,
        static_cast<double>(increase), blend_);
    faceTarget_ = Trunc(
        fT - increase * static_cast<float>(Trunc(static_cast<float>(w_.faceTarget) * 0.11111111f)) /
                 0.2f);
    Log("BDAE[%d]:Step 8/Brightface => increase %.4f => new faceTarget %d\n", in_.channel,
        static_cast<double>(increase), faceTarget_);
  }
  // Needed again after Caps, since the bright-face increase can push the weight past the maximum.
  if (blend_ > w_.maxFaceWeight) {
    Log("BDAE[%d]:Step 8: Clip blend=%d to %d\n", in_.channel, blend_, w_.maxFaceWeight);
    blend_ = w_.maxFaceWeight;
  }
  if (body_ != nullptr) {
    body_->blend = static_cast<uint32_t>(blend_);
    body_->faceAverageAfterStatus = static_cast<uint32_t>(fA_);
  }
  const int64_t rest = kOne - blend_;
  // Average and target use the same blend, so their ratio remains a consistent exposure
  // correction. Adding 512 before the shift rounds to the nearest integer.
  out_.aeAverage = static_cast<uint32_t>((rest * sA_ + int64_t{blend_} * fA_ + 512) >> 10);
  out_.aeTarget = static_cast<uint32_t>((rest * sT_ + int64_t{blend_} * faceTarget_ + 512) >> 10);
  Log("BDAE[%d]:Step 8:Blend filtered: %.3f * face - (1-blend)*scene => aeAverage %d aeTarget %d\n",
      in_.channel, blend_ / 1024.0, out_.aeAverage, out_.aeTarget);
  Log("BDAE[%d]:   from sceneAverage %d faceAverage %d sceneTarget %d faceTarget %d blend %d\n",
      in_.channel, sA_, fA_, sT_, faceTarget_, blend_);

  const uint32_t w = nf_.faceWeight;
  nf_.aeAverage = ((kOne - w) * nf_.sceneAverage + nf_.faceAverage * w) >> 10;
  nf_.aeTarget = (nf_.sceneTarget * (kOne - w) + nf_.faceTarget * w) >> 10;
  Log("BDAE[%d]:Step 8:Blend nonfiltered: blend=nonF->faceWeight=%d => tgt= %.2f*scTgt=%d + "
      "%.2f*fcTgt=%d => aeAverage %d aeTarget %d\n",
      in_.channel, w, (kOne - w) / 1024.0, nf_.sceneTarget, w / 1024.0, nf_.faceTarget,
      nf_.aeAverage, nf_.aeTarget);
}

// Step 9: limit how fast the AE average may move while faces are stable or fading.
void FaceExposureStep::LimitChange() {
  // Averages of 10 or less, including the 1 set by a reset, are too coarse for the ratio below.
  // The step to STABLE waits behind the same condition.
  if (!in_.firstFrame && !reset_ && s_.lastAEAverage > 10 && s_.lastSceneAverage > 10) {
    if (s_.status == FD_STATUS_PRESENT && s_.framesWithFaces >= kStableFrames) {
      s_.status = FD_STATUS_STABLE;
    }
    if ((s_.status == FD_STATUS_STABLE || s_.status == FD_STATUS_FADING) && !in_.flashSequence) {
      // The reference is the last AE average moved by the scene's own relative change. Last AE 80
      // with the scene going from 100 to 110 gives 88 and a range of 85 to 90, so an average of 95
      // is cut to 90. The target isn't limited.
      const float ref = unrounded_ * s_.lastAEAverageF / s_.lastSceneAverageF;
      const int low = Trunc(ref * 0.975f);
      const int high = Trunc(ref * 1.025f);
      const int average = static_cast<int>(out_.aeAverage);
      const int limited = std::min(std::max(average, low), high);
      Log("BDAE[%d]:Step 9: maxATRatioCh=%.2f aeAverage=%d %s in prev(%.1f)*%.1f/%.1f=>[%u .. "
          "%u]\n",
          in_.channel, 0.025, average, limited == average ? "free" : "clipped",
          static_cast<double>(unrounded_), static_cast<double>(s_.lastAEAverageF),
          static_cast<double>(s_.lastSceneAverageF), low, high);
      out_.aeAverage = static_cast<uint32_t>(std::max(limited, 0));
    }
  }
  // Marks the caller's reset request as handled, so it acts on one call only.
  if (store_.resetFlag != nullptr) *store_.resetFlag = false;
  s_.lastFaceAverage = static_cast<uint16_t>(std::max(fA_, 0));
  s_.lastSceneAverageF = unrounded_;
  s_.lastSceneAverage = static_cast<uint16_t>(sA_);
  // Stores the limited value, so the next call measures its change from what was put out and not
  // from the raw blend.
  s_.lastAEAverage = static_cast<uint16_t>(out_.aeAverage);
  s_.lastAEAverageF = static_cast<float>(out_.aeAverage);
  if (store_.debug != nullptr) {
    store_.debug->faceAverage = static_cast<uint32_t>(fA_);
    store_.debug->faceWeight = static_cast<uint32_t>(wn_);
    store_.debug->blend = static_cast<uint32_t>(blend_);
    store_.debug->aeAverage = out_.aeAverage;
    store_.debug->aeTarget = out_.aeTarget;
  }
  if (store_.nonFiltered != nullptr) *store_.nonFiltered = nf_;
  Log("BDAE[%d]:Final: faceWeight = %d blend %d bdaeEnabled %d\n", in_.channel, wn_, blend_,
      in_.bdaeEnabled);
  Log("BDAE[%d]:Final: sceneAverage = %d sceneTarget %d scale %d\n", in_.channel, sA_, sT_, key_);
  Log("BDAE[%d]:Final: faceAverage = %d faceTarget %d\n", in_.channel, fA_, faceTarget_);
  Log("BDAE[%d]:Final: ****** aeAverage = %d aeTarget %d ********\n", in_.channel, out_.aeAverage,
      out_.aeTarget);
}

void FaceExposureStep::LocalToneMapping() {
  // With no face, or no weight on it, local tone mapping gets a neutral ratio.
  if (fA_ < 1 || blend_ < 1) {
    out_.ltmFaceAdjustRatio = 1.0f;
    Log("BDAE[%d]:Step 9/LTM: fAvg=%d blend=%d => ***** ltmFaceAdjustRatio=%.3f *****\n",
        in_.channel, fA_, blend_, 1.0);
    return;
  }
  // Local tone mapping favours the face more than exposure does: it doubles the blend, up to 921
  // of 1024, so the scene keeps at least a tenth.
  const int64_t b = std::min(2 * blend_, 921);
  const int64_t aimed = (b * faceTarget_ + (kOne - b) * sT_) >> 10;
  const int64_t metered = (b * fA_ + (kOne - b) * sA_) >> 10;
  // Divides the gain wanted at the heavier face weight by the gain already given through aeTarget
  // over aeAverage. With aimed 100, metered 75, aeAverage 88 and aeTarget 100 the ratio is about
  // 1.17. It is capped at 4.
  float ratio = std::min(static_cast<float>(aimed) * static_cast<float>(out_.aeAverage) /
                             (static_cast<float>(metered) * static_cast<float>(out_.aeTarget)),
                         4.0f);
  // Written as a negation so that NaN from 0/0 is replaced too. It gets through std::min because
  // it is the first argument there.
  if (!(ratio > 0)) ratio = 1.0f;
  out_.ltmFaceAdjustRatio = ratio;
  Log("BDAE[%d]:Step 9/LTM: fAvg=%d blend=%d => new blend=%d => new AE avg=%d target=%d ***** "
      "ltmFaceAdjustRatio=%.3f *****\n",
      in_.channel, fA_, blend_, static_cast<int>(b), static_cast<int>(metered),
      static_cast<int>(aimed), static_cast<double>(ratio));
}
}  // namespace

void computeExposureParameters(const sFDAEFrame& frame, const sFDAEStore& store,
                               sFDAEResult& result) {
  // A new object per call keeps no values between frames. What lasts lives in the store's state
  // and in the channel's tracker.
  FaceExposureStep(frame, store, result).Run();
}
