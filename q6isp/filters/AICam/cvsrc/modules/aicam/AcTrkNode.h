// The tracking node: a Siamese tracker of up to ten faces and objects between detector runs.
//
// Per frame the container calls `preProcess`, which associates the tracked objects with fresh
// detections on detector frames and names the crops the filter cuts (an exemplar crop for every
// new or re-matched object, a search crop twice its size for every other), then the neural
// engine runs the exemplar network (kernels) and the cross-correlation network (one 17 × 17
// score map a search slot), and `postProcess` reads the maps back: it moves every object to its
// refined peak, decides which objects are lost and removes duplicates. All memory is allocated in
// `init`; a frame allocates nothing. The node has no task or lock: the container calls it from
// the AI camera's task, one frame at a time.
//
// The configuration is the raw 67,672-byte image that the library ships (little-endian); its
// fields keep their offsets, those the node does not read included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

/// Object classes of the per-class tables: faces, type 1, every other type.
inline constexpr uint32_t kAcTrkObjectClasses = 3;

/// How the association pairs objects with detections (inside the configuration).
struct AcTrkObjectAssocParams {
  float minSimilarity;        ///< 1 − cost needed for a match.
  float context;              ///< Pad around the box, a fraction of width + height.
  float minSizeFactor;        ///< The crop fails when this times the smaller side exceeds it.
  float sizeBlend;            ///< Weight of the old size when refreshing from a detection.
  float newDetectionOverlap;  ///< IoU above which a detection starts no track.
  float costOverlap;          ///< IoU above which unlike classes may pair.
  uint32_t maxAge[kAcTrkObjectClasses];  ///< Detector frames without a match before the end.
  uint8_t refreshFromDetection;
  uint8_t reserved[3];
};
static_assert(sizeof(AcTrkObjectAssocParams) == 40 &&
              offsetof(AcTrkObjectAssocParams, costOverlap) == 20 &&
              offsetof(AcTrkObjectAssocParams, maxAge) == 24 &&
              offsetof(AcTrkObjectAssocParams, refreshFromDetection) == 36);

/// When a tracked object is lost, for one object class.
struct AcTrkLossTestSet {
  float scoreDropLimit;
  float divergenceRiseLimit;
  float lowScoreA;
  float divergenceHigh;
  float lowScoreB;
  float divergenceA;
  uint8_t dropFirst;  ///< A score drop leads to the divergence check rather than the score check.
  uint8_t reserved[3];
};
static_assert(sizeof(AcTrkLossTestSet) == 28 && offsetof(AcTrkLossTestSet, dropFirst) == 24);

/// Width, height and channels of a network input crop.
struct AcTrkCropShape {
  uint32_t width;
  uint32_t height;
  uint32_t channels;
};

/// The exemplar network's output: rows a × rows b rows of `width` elements of `type`.
struct AcTrkKernelShape {
  uint32_t width;
  uint32_t rowsA;
  uint32_t rowsB;
  uint32_t type;  ///< `BmBufferType`.
};

inline constexpr uint32_t kAcTrkMaxScales = 3;
inline constexpr uint32_t kAcTrkWindowRoom = 129 * 129;
inline constexpr uint32_t kAcTrkObjectTypes = 7;     ///< Types with score thresholds of their own.
inline constexpr uint32_t kAcTrkSecondMapSide = 65;  ///< The node's second float map.

struct AcTrkNodeConfig {
  char version[kAcModelTextSize];  ///< "3.7".
  uint32_t mapStride;              ///< Network pixels per score-map cell.
  uint32_t unread24;
  float windowWeight;
  float unread32;
  uint32_t numScales;  ///< Below 4.
  float scaleFactors[kAcTrkMaxScales];
  float unread52[2];
  uint32_t instanceSize;           ///< Search network input side, pixels.
  uint32_t exemplarSize;           ///< Exemplar network input side.
  float window[kAcTrkWindowRoom];  ///< Row length smScoreMapSize.
  AcTrkObjectAssocParams assocParams;
  AcTrkLossTestSet lossTests[kAcTrkObjectClasses];
  uint32_t maxMisses;
  uint32_t maxResultCount;  ///< 1 to 10.
  uint32_t maxTrackCount;   ///< 1 to maxResultCount.
  AcTrkCropShape searchCrop;
  AcTrkCropShape exemplarCrop;
  AcTrkKernelShape kernel;
  uint32_t scoreMapType;    ///< `BmBufferType`.
  uint32_t smScoreMapSize;  ///< Below 24.
  uint32_t secondMapSize;
  uint32_t detectionInterval;
  float newObjectOverlap;
  float oldOverlap;
  float oldCrossClassOverlap;
  float detectionOverlap;
  float nonSquareFaceHighScoreThreshold;
  float nonSquareFaceLowScoreThreshold;
  float highScoreThreshold[kAcTrkObjectTypes];
  float lowScoreThreshold[kAcTrkObjectTypes];
  char searchInputName[kAcNameSize];
  char kernelInputName[kAcNameSize];
  char exemplarProcedureNames[kAcTrkProcedureNames][kAcNameSize];
  char crossCorrelationProcedureNames[kAcTrkProcedureNames][kAcNameSize];
};
static_assert(sizeof(AcTrkNodeConfig) == 67672 && offsetof(AcTrkNodeConfig, mapStride) == 20 &&
              offsetof(AcTrkNodeConfig, windowWeight) == 28 &&
              offsetof(AcTrkNodeConfig, numScales) == 36 &&
              offsetof(AcTrkNodeConfig, instanceSize) == 60 &&
              offsetof(AcTrkNodeConfig, window) == 68 &&
              offsetof(AcTrkNodeConfig, assocParams) == 66632 &&
              offsetof(AcTrkNodeConfig, lossTests) == 66672 &&
              offsetof(AcTrkNodeConfig, maxMisses) == 66756 &&
              offsetof(AcTrkNodeConfig, searchCrop) == 66768 &&
              offsetof(AcTrkNodeConfig, exemplarCrop) == 66780 &&
              offsetof(AcTrkNodeConfig, kernel) == 66792 &&
              offsetof(AcTrkNodeConfig, scoreMapType) == 66808 &&
              offsetof(AcTrkNodeConfig, smScoreMapSize) == 66812 &&
              offsetof(AcTrkNodeConfig, detectionInterval) == 66820 &&
              offsetof(AcTrkNodeConfig, newObjectOverlap) == 66824 &&
              offsetof(AcTrkNodeConfig, detectionOverlap) == 66836 &&
              offsetof(AcTrkNodeConfig, nonSquareFaceHighScoreThreshold) == 66840 &&
              offsetof(AcTrkNodeConfig, highScoreThreshold) == 66848 &&
              offsetof(AcTrkNodeConfig, lowScoreThreshold) == 66876 &&
              offsetof(AcTrkNodeConfig, searchInputName) == 66904 &&
              offsetof(AcTrkNodeConfig, kernelInputName) == 66936 &&
              offsetof(AcTrkNodeConfig, exemplarProcedureNames) == 66968 &&
              offsetof(AcTrkNodeConfig, crossCorrelationProcedureNames) == 67320);

/// Room of the report array: ten detections gathered, or up to 21 reports.
inline constexpr uint32_t kAcTrkMaxReports = 21;

class AcTrkNode {
 public:
  AcTrkNode() = default;
  ~AcTrkNode();
  AcTrkNode(const AcTrkNode&) = delete;
  AcTrkNode& operator=(const AcTrkNode&) = delete;

  /// Installs `config`, or the built-in one when null, and resets the state to ready.
  [[nodiscard]] AcStatus init(const AcTrkNodeConfig* config, bool everyFrame,
                              AcTrkNodeState* state);
  [[nodiscard]] AcStatus getParams(const AcTrkNodeState* state, AcTrkParams* params) const;
  /// Per network slot views of the four regions; -4 when one is missing or too small.
  [[nodiscard]] AcStatus setUpNetBuffers(const AcTrkNetBufferPointers* pointers,
                                         const AcTrkParams& params, AcTrkNetBuffers* buffers) const;
  /// `detections` (at most ten) may be reordered and rescaled in place.
  [[nodiscard]] AcStatus preProcess(uint32_t frameWidth, uint32_t frameHeight,
                                    const AcInputPyramidInfo* pyramid, AcFace* detections,
                                    uint32_t detectionCount, uint32_t flags, AcTrkNodeState* state,
                                    AcTrkNetBuffers* buffers, AcTrkNetInputCropControls* crops);
  /// Appends the frame's reports to `reports` (room `reportCapacity`, `*reportCount` used).
  [[nodiscard]] AcStatus postProcess(const BmBuffer* scoreMaps, uint32_t outputCount,
                                     AcTrkNodeState* state, AcFace* reports,
                                     uint32_t reportCapacity, uint32_t* reportCount);
  /// The search crops of the carried objects (every object with crop-all); the search slots.
  uint32_t genInstCropResizeCfgs(uint32_t frameWidth, uint32_t frameHeight,
                                 const AcInputPyramidInfo* pyramid, uint32_t flags,
                                 AcTrkObject* objects, uint32_t newCount, uint32_t matchedCount,
                                 uint32_t objectCount, AcCropResizeCfg* configs,
                                 uint32_t configCount) const;

  /// The detector reports with its low score thresholds: detections are rescaled to the
  /// tracker's.
  void useLowDetectorThresholds(bool use) { useLowDetectorThresholds_ = use; }
  const AcTrkNodeConfig& config() const { return config_; }

 private:
  struct FrameDetections;
  struct MapPeak {
    uint32_t row;
    uint32_t column;
  };
  enum class LossVerdict { kKept, kMissed, kLost };

  void FreeBuffers();
  [[nodiscard]] bool AllocateBuffers();
  [[nodiscard]] AcStatus CheckState(const AcTrkNodeState* state) const;

  // Pre-processing steps.
  void SuppressDetections(AcFace* detections, uint32_t* count, bool tracking);
  void RescaleConfidences(AcFace* detections, uint32_t count) const;
  [[nodiscard]] AcStatus InitWithDetections(const AcFace* detections, uint32_t count,
                                            AcTrkNodeState* state) const;
  void AssignNetworkSlots(AcTrkNodeState* state, uint32_t fresh, bool all) const;
  void ConfigureExemplarCrops(uint32_t frameWidth, uint32_t frameHeight,
                              const AcInputPyramidInfo* pyramid, AcTrkNodeState* state,
                              uint32_t freshCount, AcTrkNetInputCropControls* crops) const;

  // Post-processing steps.
  void CollectNewBoxes(const AcTrkNodeState& state);
  [[nodiscard]] bool TrackObject(const AcTrkNodeState& state, const BmBuffer& scoreMap,
                                 AcTrkObject* object, AcFace* report);
  void LoadScoreMap(const BmBuffer& view);
  [[nodiscard]] MapPeak FindPeak(const float* map) const;
  void NormaliseMap();
  [[nodiscard]] float Divergence(const AcTrkObject& object, MapPeak peak);
  [[nodiscard]] LossVerdict LossTest(AcTrkObject* object, float score, float divergence,
                                     float rise) const;
  void BlendMotionWindow(const AcTrkObject& object);
  void SubCellOffsets(MapPeak peak, float* horizontal, float* vertical) const;
  [[nodiscard]] bool DuplicatesNewTrack(uint32_t objectIndex, const AcFace& report) const;

  // Fields in the order of the node's record.
  uint8_t* assocWork_ = nullptr;  ///< The association's work buffer.
  uint32_t assocWorkSize_ = 0;
  float* scoreMapWork_ = nullptr;  ///< S × S × numScales floats: the slot's map being read.
  BmBuffer scoreMapView_{};
  BmBuffer referenceMapView_{};  ///< The current object's reference map.
  float* secondMap_ = nullptr;   ///< 65 × 65 × numScales floats.
  BmBuffer secondMapView_{};
  uint8_t* exemplarImage_ = nullptr;  ///< Exemplar rows of channels × width bytes, padded to 64.
  uint8_t* kernelImage_ = nullptr;    ///< Rows a × rows b rows of 2 × width bytes, padded to 64.
  AcTrkNodeConfig config_{};
  AcDetRect newBoxes_[kAcTrkMaxObjects]{};      ///< Objects created on this frame.
  uint32_t newBoxObjects_[kAcTrkMaxObjects]{};  ///< Which object each new box is.
  uint32_t newBoxCount_ = 0;
  uint8_t useLowDetectorThresholds_ = 0;
  FrameDetections* frame_ = nullptr;  ///< Pre-processing's own copies of the detections.
};

/// After a sort by ascending age, an older object is dropped when more than `limit` of the
/// smaller of its box and a younger kept one's of the same type lies in both. The new count.
uint32_t acTrkObjectRemoveOldOverlapObjects(AcTrkObject* objects, uint32_t count, float limit);
/// As above across types, measuring the overlap as intersection over union.
uint32_t acTrkObjectRemoveOldCrossClassOverlapObjects(AcTrkObject* objects, uint32_t count,
                                                      float limit);
