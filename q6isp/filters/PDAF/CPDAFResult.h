// The record that the PDAF filter posts to the AF filter for every frame and channel, in a buffer
// of the channel's pool; the AF filter copies it whole and hands it to its engine. Confidence is
// `speed` (-1.0: no result), the direct target `focusPosGoal`, the lens estimate `targetPos`, the
// dead band `curveC`, the largest step `curveD`, the blend curve `control`, and `focusStable` says
// that a focus-now sequence is still in process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/filters/PDAF/engine/PDAFGrid.h"
#include "q6isp/wire/pdaf.h"

/// The sensor rectangle that the scene last chose: x, y, width, height.
struct sPDAFFocusRect {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
};

struct CPDAFResult {
  /// Bytes of the debug record (`PDAF::Debug::Metadata`) that the result carries.
  static constexpr size_t kDebugMetadataBytes = 25912;

  uint64_t channel;
  uint32_t status;       ///< A `PDAF::Status`.
  uint32_t frameNumber;  ///< Low word of the output's frame number.
  float speed;
  uint16_t focusPos;
  uint16_t focusPosGoal;
  float targetPos;
  uint16_t curveC;
  uint16_t curveD;
  uint16_t controlWord;
  PDAF::CurvePoint control[8];
  q6isp::wire::sCIspCmdVelmoChAFFocusNow focusNow;  ///< The last one given to the channel.
  uint16_t validTilesPercent;
  uint16_t secondPercent;
  uint8_t focusStable;
  uint8_t forcedTrigger;
  uint8_t searchPositions[32];
  uint16_t searchPosCount;
  uint8_t muteFocusHint;  ///< Also set by the multi-camera posting.
  uint8_t weakConfidence;
  PDAF::FocusRoi focusRoi;  ///< Rectangles on the 0..1000 scale of the sensor area.
  /// Copied only while the channel's debug record is on; otherwise its first two bytes are 0.
  std::byte debugMetadata[kDebugMetadataBytes];
  q6isp::wire::FocusMap focusMap;  ///< Only the first byte (0) when the channel holds no map.
  sPDAFFocusRect focusRect;
  uint16_t afeVerticalMode;
};
static_assert(
    offsetof(CPDAFResult, status) == 8 && offsetof(CPDAFResult, frameNumber) == 12 &&
    offsetof(CPDAFResult, speed) == 16 && offsetof(CPDAFResult, focusPos) == 20 &&
    offsetof(CPDAFResult, focusPosGoal) == 22 && offsetof(CPDAFResult, targetPos) == 24 &&
    offsetof(CPDAFResult, curveC) == 28 && offsetof(CPDAFResult, curveD) == 30 &&
    offsetof(CPDAFResult, controlWord) == 32 && offsetof(CPDAFResult, control) == 36 &&
    offsetof(CPDAFResult, focusNow) == 100 && offsetof(CPDAFResult, validTilesPercent) == 144 &&
    offsetof(CPDAFResult, secondPercent) == 146 && offsetof(CPDAFResult, focusStable) == 148 &&
    offsetof(CPDAFResult, forcedTrigger) == 149 && offsetof(CPDAFResult, searchPositions) == 150 &&
    offsetof(CPDAFResult, searchPosCount) == 182 && offsetof(CPDAFResult, muteFocusHint) == 184 &&
    offsetof(CPDAFResult, weakConfidence) == 185 && offsetof(CPDAFResult, focusRoi) == 188 &&
    offsetof(CPDAFResult, debugMetadata) == 244 && offsetof(CPDAFResult, focusMap) == 26156 &&
    offsetof(CPDAFResult, focusRect) == 30300 && offsetof(CPDAFResult, afeVerticalMode) == 30316);
/// The buffer that the pool hands out, and the bytes that the filter sets as its payload.
static_assert(sizeof(CPDAFResult) == 30320);
inline constexpr size_t kCPDAFResultPayloadBytes = offsetof(CPDAFResult, afeVerticalMode) + 2;
static_assert(kCPDAFResultPayloadBytes == 30318);
