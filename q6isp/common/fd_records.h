// The records of face-driven exposure: the face detector's summary and faces as the exposure and
// white-balance engines receive them, the host's face-metering tuning, and the state, results and
// debug records that the exposure engine keeps in its face-exposure block. Brightness values are in
// tile-statistics units (up to 1023); weights and ratios noted /1024 have 1024 = 1.0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace q6isp {

inline constexpr size_t kFDMaxFaces = 10;  ///< Faces an engine takes from one descriptor.

/// A face rectangle in statistics-window pixels.
struct sCIspFDRect {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(sCIspFDRect) == 16);

/// The face detector's summary of one frame, as the exposure, white-balance and local
/// tone-mapping filters fill it from the region-of-interest service: word 0 zero, the node's frame
/// number, its time code in two words, the frame size, the face count, a zero word, the largest
/// face and three zero words; the last word is the infrared engine's.
struct sCIspFDProcDescr {
  uint32_t reserved0;
  uint32_t frameNumber;   ///< Of the region-of-interest node.
  uint32_t timeStampLow;  ///< ISP time code of the detection.
  uint32_t timeStampHigh;
  uint32_t width;  ///< Processing-window output size the faces were scaled from, pixels.
  uint32_t height;
  uint32_t faceCount;
  uint32_t reserved7;
  int32_t largestFace;  ///< Index of the largest face, -1 for none.
  uint32_t reserved9[3];
  uint32_t faceMetric;  ///< Compared with 400 by the infrared engine's distance class.
};
static_assert(sizeof(sCIspFDProcDescr) == 52 && offsetof(sCIspFDProcDescr, frameNumber) == 4 &&
              offsetof(sCIspFDProcDescr, timeStampLow) == 8 &&
              offsetof(sCIspFDProcDescr, width) == 16 &&
              offsetof(sCIspFDProcDescr, faceCount) == 24 &&
              offsetof(sCIspFDProcDescr, largestFace) == 32 &&
              offsetof(sCIspFDProcDescr, faceMetric) == 48);

/// One detected face; the engines copy only its rectangle.
struct sCIspFDProcFaceDescr {
  sCIspFDRect rect;
  uint32_t score;  ///< The detector's confidence, as an unsigned integer.
  uint16_t identifier;
  uint16_t reserved22;
  uint32_t entryWord;  ///< A further word of the detector's entry.
  uint32_t reserved28[19];
};
static_assert(sizeof(sCIspFDProcFaceDescr) == 104 && offsetof(sCIspFDProcFaceDescr, score) == 16 &&
              offsetof(sCIspFDProcFaceDescr, entryWord) == 24);

/// The face-metering tuning that the host sets and reads whole (24 bytes). Words are signed.
struct sCAEFDExposureParameters {
  int16_t sceneTarget;       ///< Scene target at neutral key; `fdAE` rewrites it every frame.
  int16_t lowKeySlope;       ///< /1024, applied to a scene key below 1.0.
  int16_t highKeySlope;      ///< /1024, above 1.0.
  int16_t minSceneKey;       ///< /1024.
  int16_t maxSceneKey;       ///< /1024.
  int16_t darkTrim;          ///< /1024 of the total tile weight left out at the dark end.
  int16_t brightTrim;        ///< /1024 of the total tile weight left out at the bright end.
  int16_t faceTarget;        ///< Face brightness aimed at; `fdAE` rewrites it every frame.
  int16_t maxFaceWeight;     ///< /1024: cap of the face weight and of the blend.
  int16_t lowPercentile;     ///< /1024 of the histogram.
  int16_t centerPercentile;  ///< /1024.
  int16_t highPercentile;    ///< /1024.
};
static_assert(sizeof(sCAEFDExposureParameters) == 24 &&
              offsetof(sCAEFDExposureParameters, faceTarget) == 14);

/// The engine's defaults of the face-metering tuning.
inline constexpr sCAEFDExposureParameters kFDExposureParametersDefault{
    184, 614, 716, 512, 2048, 20, 51, 225, 768, 10, 665, 972};

/// Face status of `sCAEFDExposureState::status`.
enum eFDAEStatus : uint16_t {
  FD_STATUS_INIT = 0,  ///< No face history: the face average is forced to 0.
  FD_STATUS_APPEARED = 1,
  FD_STATUS_PRESENT = 2,
  FD_STATUS_STABLE = 3,
  FD_STATUS_LOST = 4,
  FD_STATUS_FADING = 5,
};

inline constexpr size_t kFDGridRows = 16;     ///< Tile rows face exposure works on.
inline constexpr size_t kFDGridColumns = 16;  ///< Tile columns face exposure works on.
inline constexpr size_t kMotionGridRows = 24;
inline constexpr size_t kMotionGridColumns = 32;

/// What face-driven exposure carries from one frame to the next.
struct sCAEFDExposureState {
  uint16_t faceMap[kFDGridRows][kFDGridColumns];  ///< The tracker's per-tile map.
  uint32_t tileBrightness[kFDGridRows][kFDGridColumns];
  uint32_t histogram[256];  ///< Written only with debug flag bit 4.
  uint16_t frameID;
  uint16_t status;           ///< eFDAEStatus.
  uint16_t faceSceneWeight;  ///< Filtered face weight, /1024.
  uint16_t lastSceneAverage;
  float lastSceneAverageF;
  uint16_t lastFaceAverage;
  uint16_t lastAEAverage;
  float lastAEAverageF;
  uint16_t framesWithFaces;
  uint16_t framesWithoutFaces;
  uint64_t lastEIT;
  uint16_t lastLumaGrid[kMotionGridRows][kMotionGridColumns];
  uint32_t lastMotionFrame;
};
static_assert(offsetof(sCAEFDExposureState, tileBrightness) == 512 &&
              offsetof(sCAEFDExposureState, histogram) == 1536 &&
              offsetof(sCAEFDExposureState, frameID) == 2560 &&
              offsetof(sCAEFDExposureState, lastEIT) == 2584 &&
              offsetof(sCAEFDExposureState, lastMotionFrame) == 4128);

/// Twelve debug words of one face-exposure call, cleared at its start.
struct sFDAEExposureDebugParams {
  uint32_t faceAverage;
  uint32_t faceWeight;  ///< After the dark/bright correction and the cap.
  uint32_t lowBin;
  uint32_t centerBin;
  uint32_t highBin;
  uint32_t sceneTarget;
  uint32_t smoothedKey;  ///< The caller feeds it back as the next call's previous key.
  uint32_t blend;
  uint32_t aeAverage;
  uint32_t aeTarget;
  uint32_t darkTrimmed;
  uint32_t brightTrimmed;
};
static_assert(sizeof(sFDAEExposureDebugParams) == 48);

/// The result of one call without temporal smoothing.
struct sNonFilterParameters {
  uint32_t aeAverage;
  uint32_t aeTarget;
  uint32_t sceneAverage;
  uint32_t sceneTarget;  ///< The caller's.
  uint32_t faceAverage;
  uint32_t faceTarget;
  uint32_t faceWeight;
};
static_assert(sizeof(sNonFilterParameters) == 28);

/// Contrast inside and outside the frontal faces.
struct sCAEFDDeepShadowOutput {
  float inContrast;
  float outContrast;
};

/// Face and body debug words of one call; the tracker fills part of it. Rectangles are × 1024.
struct sBodyDebug {
  uint32_t status;                   ///< 0: after this call.
  uint32_t statusBefore;             ///< 1: before the status update.
  uint32_t faceArea;                 ///< 2: visible faces, total area × 1024.
  uint32_t bodyArea;                 ///< 3: visible bodies, total area × 1024.
  uint32_t faceAverage;              ///< 4: visible faces, area-weighted.
  uint32_t bodyAverage;              ///< 5: visible bodies, area-weighted.
  uint32_t faceWeight;               ///< 6: after the multiplier.
  uint32_t trackerFaceAverage;       ///< 7.
  uint32_t bodyCount;                ///< 8: bodies measured this frame.
  uint32_t firstBody[4];             ///< 9-12: x, y, width, height.
  uint32_t firstFace[4];             ///< 13-16: the first frontal face.
  uint32_t cameraOrientation;        ///< 17.
  uint32_t selectedScore;            ///< 18: × 1024.
  uint32_t bodyTiles[4];             ///< 19-22: first column, first row, end column, end row.
  uint32_t faceTiles[4];             ///< 23-26: the same for frontal faces.
  uint32_t carriedBodyBox[4];        ///< 27-30: x0, y0, x1, y1 of bodies carrying a lost face.
  uint32_t unused31[3];              ///< 31-33.
  uint32_t cappedWeight;             ///< 34: before filtering.
  uint32_t blend;                    ///< 35.
  uint32_t faceAverageBeforeStatus;  ///< 36.
  uint32_t faceAverageAfterStatus;   ///< 37.
  uint32_t faceCore;                 ///< 38: core brightness of the visible faces.
  uint32_t carriedFaceAverage;       ///< 39: lost faces predicted from their bodies.
  uint32_t unused40[2];              ///< 40-41.
  uint32_t bodyToScene;              ///< 42: body average × 1024 / scene average.
  uint32_t enhanceFactor;            ///< 43: × 100.
  uint32_t boostedWeight;            ///< 44.
  uint32_t darkWeightLimit;          ///< 45.
  uint32_t entering[3];              ///< 46-48: weight, face average, expected target.
  uint32_t adjusted[3];              ///< 49-51: weight, expected average, expected target.
  uint32_t limited[3];               ///< 52-54: the same after the dark-face limit.
  uint32_t nodeFrameNumber;          ///< 55.
};
static_assert(sizeof(sBodyDebug) == 56 * 4 && offsetof(sBodyDebug, bodyTiles) == 19 * 4 &&
              offsetof(sBodyDebug, cappedWeight) == 34 * 4 &&
              offsetof(sBodyDebug, bodyToScene) == 42 * 4 &&
              offsetof(sBodyDebug, nodeFrameNumber) == 55 * 4);

/// The exposure engine's face-exposure block, allocated with the engine. The engine holds a
/// pointer to its state, the first member.
struct sCAEFDExposureBlock {
  sCAEFDExposureState state;
  sCAEFDExposureParameters parameters;
  sCIspFDProcDescr descriptor;  ///< Of the last `SetFaceData`.
  uint32_t descriptorWidth;     ///< Descriptor words 4 and 5 of the last frame with faces.
  uint32_t descriptorHeight;
  sCIspFDRect faces[kFDMaxFaces];
  uint32_t faceCount;              ///< Faces of the last descriptor.
  uint32_t nodeCount;              ///< Faces and objects of the detector's node of the frame.
  sFDAEExposureDebugParams debug;  ///< `fdAEDebugParam`.
  sNonFilterParameters nonFiltered;
  sBodyDebug bodyDebug;
  sCAEFDDeepShadowOutput deepShadow;
  int32_t smoothedKey;      ///< Histogram key of the previous call.
  uint16_t maxBlendWeight;  ///< Cap of the face weight, for flash metering.
  uint16_t facePresent;     ///< Faces and bodies tracked in the last call.
  uint32_t flashFaceValue;  ///< Filtered face weight of the last call, for flash metering.
  float ltmFaceAdjustRatio;
  /// The face-exposure first-frame flag, set by the engine's Reset: the next call resets the
  /// state and the channel's tracker, and clears it.
  bool resetFlag;
};
static_assert(std::is_standard_layout_v<sCAEFDExposureBlock> &&
              offsetof(sCAEFDExposureBlock, state) == 0);

/// The block whose state the engine points to; null for null.
inline sCAEFDExposureBlock* FaceExposureBlockOf(sCAEFDExposureState* state) {
  return reinterpret_cast<sCAEFDExposureBlock*>(state);
}
inline const sCAEFDExposureBlock* FaceExposureBlockOf(const sCAEFDExposureState* state) {
  return reinterpret_cast<const sCAEFDExposureBlock*>(state);
}

}  // namespace q6isp

// The detector's records are also named without the namespace, as the filters name them.
using q6isp::kFDMaxFaces;
using q6isp::sCIspFDProcDescr;
using q6isp::sCIspFDProcFaceDescr;
using q6isp::sCIspFDRect;
