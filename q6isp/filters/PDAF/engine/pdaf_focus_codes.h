// Small shared codes of the phase-detection focus side: ROI classes, flash states, the logging
// mask's bits and the focus ROI a channel starts from.
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/PDAFRecords.h"

namespace PDAF {

inline constexpr int kDefaultClass = 0;
inline constexpr int kTapClass = 1;
inline constexpr int kObjectClass = 2;

/// The class of a `RoiType`: its high nibble.
constexpr int RoiClass(uint8_t type) { return type >> 4; }
/// The object category of a `RoiType`: its low nibble.
constexpr int RoiCategory(uint8_t type) { return type & 0x0F; }

/// The frame's flash state.
inline constexpr uint8_t kFlashOff = 0;
inline constexpr uint8_t kFlashTorch = 1;
inline constexpr uint8_t kFlashPreflash = 2;
inline constexpr uint8_t kFlashStrobe = 3;

/// Bits of the PDAF filter's logging mask, as the channels, scenes and controllers get it.
namespace logging {
inline constexpr uint32_t kFrame = 1u << 1;  ///< Frame, skip, lens, sensor and focus-map lines.
inline constexpr uint32_t kScene = 1u << 2;
inline constexpr uint32_t kAFWindows = 1u << 3;
inline constexpr uint32_t kOut = 1u << 4;
inline constexpr uint32_t kCAF = 1u << 5;
inline constexpr uint32_t kController = 1u << 6;
inline constexpr uint32_t kCorrection = 1u << 7;
inline constexpr uint32_t kGainError = 1u << 8;
inline constexpr uint32_t kVisible = 1u << 10;
}  // namespace logging

/// Type 0, identifier -1, the rectangles {1024, 768, 2048, 1536}, zero, zero.
inline FocusRoi InitialFocusRoi() {
  FocusRoi roi{};
  roi.id = -1;
  roi.rect[0] = Rect{1024, 768, 2048, 1536};
  return roi;
}

}  // namespace PDAF
