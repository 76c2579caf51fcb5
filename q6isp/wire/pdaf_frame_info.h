// What the phase-detection code knows of one frame, `PDAF::FrameInfo`: made by the PDAF channel
// per frame, copied into every pixel-engine update (which the host may read) and into every
// channel output. Little-endian, 4-byte aligned; the two 64-bit values are stored as unaligned
// fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/pdaf_rect.h"

namespace PDAF {

struct FrameInfo {
  /// The extraction windows of the frame, built per input port from the metadata's AFE block.
  struct AFE {
    Rect windows[2];
    uint32_t verticalMode;
    Rect processingWindow;  ///< The window the channel measures in.
    Rect regionWindow;      ///< The window the scene places its regions in.
  };
  static_assert(sizeof(AFE) == 17 * 4 && offsetof(AFE, verticalMode) == 32);

  /// The two focus-pixel correction windows.
  struct FPC {
    Rect windows[2];
  };
  static_assert(sizeof(FPC) == 8 * 4);

  /// The sensor's shift map, when the frame brings one.
  struct ShiftMap {
    uint32_t stride;    ///< Bytes per row.
    Rect rect;          ///< The sensor rectangle the map covers.
    uint32_t samplesX;  ///< Samples per row.
    uint32_t samplesY;  ///< Rows.
    int16_t zeroLevel;
    uint16_t scale;
  };
  static_assert(sizeof(ShiftMap) == 8 * 4 && offsetof(ShiftMap, zeroLevel) == 28);

  uint8_t channel;
  uint8_t pad1[3];
  base::Le<uint64_t> frameNumber;
  uint32_t frameIndex;
  uint32_t readoutFactorX;
  uint32_t readoutFactorY;
  Rect pdRect;
  base::Le<uint64_t> timestampMs;
  uint8_t pdafActive;
  uint8_t focusMapRequest;
  uint16_t focusPos;
  int16_t goalPos;
  uint8_t lensFlag;
  uint8_t flashState;
  uint8_t flashFocusCanStart;
  uint8_t shiftMapExpected;
  uint8_t stateFlag;
  uint8_t pad59;
  int32_t method;  ///< 0 NONE, 1 PDAF, 2 CBAF_ONESHOT, 3 CBAF_PEAKTRACKING.
  float noiseA;
  float noiseB;
  float noiseC;
  float sensorGain;
  float ispGain;
  float exposureTime;
  float levelA;
  float levelB;
  uint16_t lux;
  uint16_t sceneLevel;  ///< 8.8 fixed point.
  float gravityAngle[3];
  AFE afe;
  FPC fpc;
  ShiftMap shiftMap;
};
static_assert(sizeof(FrameInfo) == 244 && alignof(FrameInfo) == 4);
static_assert(offsetof(FrameInfo, frameNumber) == 4 && offsetof(FrameInfo, pdRect) == 24 &&
              offsetof(FrameInfo, timestampMs) == 40 && offsetof(FrameInfo, focusPos) == 50 &&
              offsetof(FrameInfo, method) == 60 && offsetof(FrameInfo, levelA) == 88 &&
              offsetof(FrameInfo, lux) == 96 && offsetof(FrameInfo, afe) == 112 &&
              offsetof(FrameInfo, fpc) == 180 && offsetof(FrameInfo, shiftMap) == 212);

}  // namespace PDAF
