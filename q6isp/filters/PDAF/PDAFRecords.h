// The records that the phase-detection parts and the AF filter share: the per-frame information,
// the channel's output, the focus-now command, the ROI type, the focus ROI and the mini-map. The
// frame information is copied whole into each pixel-engine update, so its layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFGrid.h"
#include "q6isp/wire/pdaf_frame_info.h"

namespace PDAF {

/// Class in the high nibble (0 default, 1 tap, 2 object), object category in the low nibble.
enum RoiType : uint8_t {
  NOTSET = 0x00,
  DEFAULT = 0x0F,
  TAP = 0x1F,
  HUMAN_FACE = 0x20,
  HUMAN = 0x21,
  PET = 0x22,
  SALIENCY = 0x23,
};

/// The focus methods of the frame information and of a focus-now command.
enum class FocusMethod : int32_t { NONE = 0, PDAF = 1, CBAF_ONESHOT = 2, CBAF_PEAKTRACKING = 3 };

// `FrameInfo`, copied whole into each pixel-engine update, is in q6isp/wire/pdaf_frame_info.h.

/// The region that the scene focused on; the channel keeps sensor pixels, reports 0..1000.
struct FocusRoi {
  uint8_t type;  ///< A `RoiType`.
  uint8_t nodeIndex[3];
  int32_t id;  ///< -1 in a reported output.
  Rect rect[3];
};
static_assert(sizeof(FocusRoi) == 56 && offsetof(FocusRoi, rect) == 8);

/// 0 N/A, 1 NO_DATA, 2 TRACKING, 3 PENDING, 4 LOCKED.
enum Status : int32_t { NA = 0, NO_DATA = 1, TRACKING = 2, PENDING = 3, LOCKED = 4 };

/// A channel's result. The controller writes the fields up to `weakConfidence`, the channel the
/// bookkeeping after them.
struct Output {
  int32_t status;  ///< A `Status`.
  FrameInfo frameInfo;
  float speed;
  uint32_t focusPos;
  uint32_t focusPosGoal;
  float targetPos;
  int32_t curveC;
  int32_t curveD;
  uint16_t controlWord;
  CurvePoint control[8];
  uint32_t validTilesPercent;
  uint32_t secondPercent;
  uint8_t focusStable;
  uint8_t forcedTrigger;
  uint8_t available;
  uint8_t searchPositions[32];
  int16_t searchPosCount;
  uint8_t muteFocusHint;
  uint8_t weakConfidence;
  uint32_t tilesProcessed;
  uint8_t shiftMapExpected;
  uint8_t phaseUpdate;
  uint8_t highPower;
  uint8_t shiftMapUpdate;
  uint8_t averageWorkload;
  FocusRoi focusRoi;
};

/// The focus-now command in the form that the focus controller takes.
struct PDAFCommandFocusNow {
  enum FocusingMode : uint32_t { CONTINUOUS = 0, LOCK_WHEN_DONE = 1 };

  uint32_t commandTag;
  uint32_t focusingMode;
  int32_t focusMethods[2];  ///< `FocusMethod`s, first and second.
  uint8_t lensMotionSpeedHint;
  /// The settings of the focusing mode: three words, the first shared by both modes.
  union {
    struct {
      uint32_t minOnTargetDurationToBeStable;  ///< Milliseconds.
    } continuousMode;
    struct {
      uint32_t timeLimit;        ///< Milliseconds.
      uint32_t minScanCoverage;  ///< Tiles.
      uint32_t minOnTargetDurationToBeStable;
    } lockWhenDoneMode;
  };

  /// Prints the command through the framework logger.
  void print() const;
};
static_assert(sizeof(PDAFCommandFocusNow) == 32 &&
              offsetof(PDAFCommandFocusNow, lensMotionSpeedHint) == 16);

struct PDAFCommand {
  static constexpr uint32_t kFocusNow = 1;

  uint32_t kind;
  PDAFCommandFocusNow focusNow;
};

/// A coarse luma map of the scene, kept by the ROI manager.
struct MiniMap {
  static constexpr size_t kDataBytes = 6144;

  uint64_t sourceCamera;
  uint64_t sourceFrame;
  Vector2 size;  ///< Width, height.
  uint64_t stride;
  Rect rect;  ///< Sensor pixels.
  uint8_t minimum;
  uint8_t maximum;
  uint8_t data[kDataBytes];

  /// Stores a map; one taller than the data area holds is cut to the rows that fit.
  void set(uint64_t camera, uint64_t frame, Vector2 mapSize, uint64_t mapStride,
           const Rect& mapRect, uint8_t mapMinimum, uint8_t mapMaximum, const uint8_t* mapData);
  /// Zeroes the header, minimum and maximum, and the data when `clearData`.
  void clear(bool clearData);
};
static_assert(offsetof(MiniMap, stride) == 24 && offsetof(MiniMap, data) == 50);

}  // namespace PDAF
