// Face-driven exposure: once per statistics frame it turns the tile brightness, tile weights and
// histogram, with the faces and bodies that the tracker follows, into the two numbers the exposure
// loop steers by, the AE average (what is metered) and the AE target (what it should reach). Both
// blend a scene part and a face part by the face's share of the frame, a weight that grows with the
// square root of the tracked face area, is raised for faces predicted too dark or too bright, and
// is filtered over time. Also here: the global motion estimate of the per-frame update (a
// Lucas-Kanade flow on the 24 x 32 luminance grid) and the integer square root.
//
// Brightness is in tile-statistics units (up to 1023), weights and ratios /1024. Everything runs on
// the exposure filter's task and keeps its state in the caller's face-exposure block.
#pragma once

#include <cstdint>

#include "q6isp/common/fd_records.h"

struct _sROIInfoNode;

/// What one frame gives face-driven exposure.
struct sFDAEFrame {
  const uint32_t (*tileBrightness)[32];  ///< Rows and columns 0-15 are used.
  const uint32_t (*tileWeights)[32];
  const uint16_t (*coverage)[16];           ///< Tile coverage for the tracker, 256 = whole tile.
  const uint32_t* histogram;                ///< 256 bins, or null.
  const q6isp::sCIspFDRect* detectorRects;  ///< The face detector's rectangles; only logged.
  int detectorRectCount;
  _sROIInfoNode* node;  ///< Faces and bodies of the neural detector, or null; mapped in place.
  uint64_t eit;
  /// Statistics window in the units that the scales below map pixels into.
  int windowX;
  int windowY;
  int windowWidth;
  int windowHeight;
  bool firstFrame;
  uint32_t callerSceneTarget;  ///< For the non-filtered result.
  int previousKey;             ///< The smoothed histogram key of the previous call.
  bool preflash;
  bool flashSequence;
  uint8_t bdaeEnabled;  ///< Run the dark/bright face step.
  uint16_t sceneLux;
  uint8_t channel;
  float faceWeightMultiplier;  ///< Applied when above 0.
  bool skipSecondCrop;
  uint8_t shiftH;
  uint8_t shiftV;
  uint32_t scaleH;  ///< 16.16 after the shift.
  uint32_t scaleV;
  bool flashWeightingAllowed;
  uint32_t debugFlags;  ///< fdae_debug.
};

/// Where one call keeps its state and leaves what it found besides the two results.
struct sFDAEStore {
  q6isp::sCAEFDExposureState* state;
  const q6isp::sCAEFDExposureParameters* parameters;
  q6isp::sFDAEExposureDebugParams* debug;     ///< May be null.
  q6isp::sCAEFDDeepShadowOutput* deepShadow;  ///< May be null.
  q6isp::sNonFilterParameters* nonFiltered;
  q6isp::sBodyDebug* bodyDebug;  ///< May be null.
  bool* resetFlag;               ///< In: reset the state and the tracker; cleared by the call.
};

struct sFDAEResult {
  uint32_t aeAverage;
  uint32_t aeTarget;
  float ltmFaceAdjustRatio;
};

/// Bits of the face-exposure debug flags.
namespace fdae_debug {
inline constexpr uint32_t kStepLogs = 1u << 2;
inline constexpr uint32_t kTrackerOverlay = 1u << 3;
inline constexpr uint32_t kHistogramCopy = 1u << 4;
}  // namespace fdae_debug

void computeExposureParameters(const sFDAEFrame& frame, const sFDAEStore& store,
                               sFDAEResult& result);

/// The global motion since the previous estimate, in grid cells a frame, from the luminance (u16
/// at index 3) of the 24 x 32 statistics records `stride` u16 apart.
void computeMotionParameters(const uint16_t* records, uint32_t stride,
                             q6isp::sCAEFDExposureState* state, float* dx, float* dy, bool* valid);
/// One global translation between `previous` and `current`, row-major grids. Answers 1.
int computeLKOF(float* dx, float* dy, const float* previous, const float* current, int rows,
                int columns);
/// The floor of the square root.
uint32_t sqrti(uint32_t value);
