// The face and body tracker of face-driven exposure. Per camera channel it keeps a table of the
// faces and bodies that the neural detector reports, measures each on the 16 x 16 tile statistics,
// matches them from frame to frame (by identifier, then by position, merging re-identified ones),
// ties each face to its body, and keeps a lost face's brightness predicted for a while so that the
// face weight of the exposure fades instead of jumping.
//
// Coordinates are normalised to the statistics grid (0 to 1 across the 16 tiles each way),
// surfaces are in tiles, times in milliseconds. One static tracker per channel 0, 1, 2 and 4; all
// of it runs on the exposure filter's task.
#pragma once

#include <cstdint>

#include "q6isp/common/fd_records.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/ROIService/roi_records.h"

struct _sROIInfoNode;

/// Codes of the overlay's boxes.
namespace dervo_overlay {
inline constexpr uint32_t kVisibleFace = 38;
inline constexpr uint32_t kVisibleBody = 41;
inline constexpr uint32_t kLostBody = 43;
inline constexpr uint32_t kPredictedFace = 45;
}  // namespace dervo_overlay

/// A measurement of one object on the tile grid.
struct ts_object_average {
  float average;      ///< Mean tile brightness, weighted by coverage.
  float surface;      ///< Covered tiles, weighted.
  float coreAverage;  ///< Mean of the tiles wholly inside.
  uint16_t coreCount;
  uint16_t zero;
};

/// One entry of the tracker's table; free when `identifier` is 0.
struct ts_DervoAE_TrackedObject {
  uint32_t identifier;
  const _sROIItemObject* objectDetection;  ///< This step's body detection, or none.
  const _sROIItem* faceDetection;          ///< This step's face detection, or none.
  int32_t type;                            ///< 0 face, 1 body.
  uint8_t active;                          ///< Measured in this step.
  uint8_t frontal;                         ///< The last measurement was of a frontal face.
  uint16_t disp;                           ///< Since last seen (a face: last seen frontal), ms.
  uint32_t ass;  ///< Identifier of the associated body or face, 0 for none.
  _sWindowtem rectangle;
  ts_object_average last;
  ts_object_average lastFrontal;
  float frontaldiff;  ///< Face / body average at the last frontal measurement.
  ts_object_average lastPrediction;
  float offsetInBody[2];  ///< Face centre minus body centre, in body widths and heights.
  float sizeInBody[2];    ///< Face size in body widths and heights.
  uint32_t hist;          ///< Time tracked, ms.
};

/// The contrast around frontal faces of one step.
struct sDeepShadowIndicators {
  uint16_t inMax;
  uint16_t inMin;  ///< 0xFFFF when no tile is a frontal face.
  uint16_t outMax;
  uint16_t deep;
  float inContrast;
  float outContrast;
};

/// Bits of the tracker debug flags.
namespace dervo_flags {
inline constexpr uint32_t kAssociation = 0x1;
inline constexpr uint32_t kDetections = 0x2;
inline constexpr uint32_t kCreation = 0x4;
inline constexpr uint32_t kPrediction = 0x8;
inline constexpr uint32_t kTable = 0x100;
inline constexpr uint32_t kWarnings = 0x200;
inline constexpr uint32_t kOverlay = 0x1000;
}  // namespace dervo_flags

class CDervoAETracking {
 public:
  static constexpr int kEntries = 34;
  static constexpr int kGrid = 16;

  /// For static storage: the channel, with every other field at its reset value.
  constexpr explicit CDervoAETracking(uint8_t channel) : channel_(channel) {
    for (auto& row : tileLetters_) {
      for (int i = 0; i < kGrid; ++i) row[i] = ' ';
      row[kGrid] = '\0';
    }
  }

  void reset();
  /// One step with the frame's detections; the brightness rows are 32 wide, the coverage rows 16
  /// (256 = whole tile). Answers 0.
  int Process(int channel, uint64_t timestamp, uint32_t frameNumber,
              const uint32_t (*brightness)[32], const uint16_t (*coverage)[16],
              const _sROIItem* faces, int faceCount, const _sROIItemObject* objects,
              int objectCount, bool skipCoreCorrection);

  void beginStep();
  void endStep();

  [[nodiscard]] ts_object_average computeObjectAverage(const uint32_t (*brightness)[32],
                                                       const uint16_t (*coverage)[16],
                                                       const _sWindowtem* rectangle, char letter);
  int updateFace(uint32_t identifier, const _sROIItem* face, ts_object_average m);
  int updateObject(uint32_t identifier, const _sROIItemObject* object, ts_object_average m);
  int updateWithData(ts_DervoAE_TrackedObject* entry, ts_object_average m, _sWindowtem rectangle);
  ts_DervoAE_TrackedObject* createFace(const _sROIItem* face);
  ts_DervoAE_TrackedObject* createObject(const _sROIItemObject* object);
  ts_DervoAE_TrackedObject* findFaceByPosition(_sWindowtem r);
  void matchBodiesAndFaces();
  void mergeFacesAndBodies();
  void correlateBodiesAndFaces();
  int getFaceAndBodyCounts(int* faces, int* bodies) const;
  void print() const;

  void predictFacesAverageAndWeight();
  void removeDisappeared();
  [[nodiscard]] ts_object_average blendFaceAverageAndWeight(ts_object_average previous,
                                                            ts_object_average target,
                                                            uint8_t* clip) const;
  int getFaceAverageAndWeight(int* filteredAverage, int* filteredArea, int* average,
                              int* area) const;
  void computeDeepShadow(int faceCount, const uint32_t (*brightness)[32]);
  [[nodiscard]] const sDeepShadowIndicators& getDeepShadowIndicators() const { return deepShadow_; }
  int sendObjectsOnROIService();
  void fillBodyDebugMetadata();

  /// The exposure change since the previous step, set by face exposure every frame.
  void setExpoChange(float change) { expoChange_ = change; }
  /// The body debug record of this frame, or none.
  void setBodyDebug(q6isp::sBodyDebug* record) { bodyDebug_ = record; }
  [[nodiscard]] const uint16_t (&tileMap() const)[kGrid][kGrid] { return tileMap_; }
  [[nodiscard]] uint8_t channel() const { return channel_; }
  [[nodiscard]] const ts_DervoAE_TrackedObject& entry(int index) const { return objects_[index]; }
  [[nodiscard]] const char* tileLetters(int row) const { return tileLetters_[row]; }
  [[nodiscard]] uint32_t facesKept() const { return facesKept_; }
  [[nodiscard]] uint32_t frameInterval() const { return dt_; }

 private:
  ts_DervoAE_TrackedObject* findEntry(uint32_t identifier, bool face);
  const ts_DervoAE_TrackedObject* findBody(uint32_t identifier) const;
  float scoreAgainst(const ts_DervoAE_TrackedObject& entry, const _sWindowtem& r,
                     bool secondChance) const;
  bool mergePass();
  void recordBodyDebugTiles(char letter, float x0, float y0, float x1, float y1,
                            const _sWindowtem& rectangle);

  sROIDisplayNode overlay_{};
  uint8_t channel_;
  ts_object_average filteredPrediction_{.surface = -1.0f};  ///< Surface -1: not yet predicted.
  ts_object_average prediction_{.surface = -1.0f};
  uint32_t facesKept_ = 0;
  float expoChange_ = 1.0f;
  char tileLetters_[kGrid][kGrid + 1]{};
  uint16_t tileMap_[kGrid][kGrid]{};
  uint8_t stepActive_ = 0;
  int32_t iteration_ = -1;
  uint32_t frameNumber_ = 0;
  uint32_t dt_ = 1;
  uint64_t timestamp_ = 0;
  ts_DervoAE_TrackedObject objects_[kEntries]{};
  uint32_t nextIdentifier_ = 100;
  q6isp::sBodyDebug* bodyDebug_ = nullptr;
  int32_t bodiesRecorded_ = -1;
  int32_t facesRecorded_ = -1;
  sDeepShadowIndicators deepShadow_{};
};

/// Corrects a face average that a bright background inflates, from the tiles wholly inside it.
/// True when it changed `m`.
bool correctFaceAverageFromCore(ts_object_average* m);
/// How well a face lies inside a body: 1 centred, 0 outside.
float rectInclusionScore(const _sWindowtem& face, const _sWindowtem& body);
/// Joins an object's old entry `a` and its re-identified entry `b` into the longer tracked one.
void merge2Objects(ts_DervoAE_TrackedObject* a, ts_DervoAE_TrackedObject* b);

/// The channel's tracker, or null for channel 3 and channels above 4.
CDervoAETracking* getDervoTrackerForChannel(int channel);
/// ORs bits into the tracker debug flags, which nothing clears.
void setDervov2DebugFlags(uint32_t flags);
uint32_t dervoDebugFlags();

/// Fetches the detector's latest node for `channel` from the region-of-interest service, in the
/// channel's processing window. Answers 0, or the failed query's status with the node cleared.
int getDpmNode(_sROIInfoNode* node, int channel, int ignored, int fdChannel, float f0, float f1,
               float f2, float f3);
/// Maps a rectangle normalised to channel b's processing window into channel a's.
void normalizeWindow(_sWindowtem* rectangle, int a, int b, float f0, float f1, float f2, float f3);
/// Maps a rectangle normalised to the processing window into the statistics window (origin and
/// size in the units that the 16.16 scales map pixels into). Without the services' answers the
/// output is left as it was.
void MapObjectAbsoluteRectToStats(int windowX, int windowY, int windowWidth, int windowHeight,
                                  uint8_t channel, bool skipSecondCrop, uint32_t frameNumber,
                                  uint8_t shiftH, uint8_t shiftV, uint32_t scaleH, uint32_t scaleV,
                                  const _sWindowtem* in, _sWindowtem* out);
