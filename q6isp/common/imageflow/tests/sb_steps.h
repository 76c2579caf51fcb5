// How the services' steps take their arguments: rectangles packed into one word, and the power
// operations by number.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace graph_test::sb {

/// "sbmap" (channel | still << 8 | frame << 16, from | to << 8, rect) answers the mapped rect the
/// same way: x, y, width and height as 16 bits each, x and y signed. "sbframe" (channel, frame)
/// writes the scenario's windows as the frame's record; "sbsize" (channel, size, frame) answers
/// width | height << 32.
namespace rect_word {
inline constexpr base::Field kX{.shift = 0, .width = 16}, kY{.shift = 16, .width = 16};
inline constexpr base::Field kWidth{.shift = 32, .width = 16}, kHeight{.shift = 48, .width = 16};
}  // namespace rect_word

constexpr uint64_t PackRect(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  return uint64_t{static_cast<uint16_t>(x)} | uint64_t{static_cast<uint16_t>(y)} << 16 |
         uint64_t{static_cast<uint16_t>(width)} << 32 |
         uint64_t{static_cast<uint16_t>(height)} << 48;
}

/// "sbpower" (operation, domain, flag).
enum class PowerOp : uint64_t {
  kControl = 0,  ///< PowerControl(domain, flag)
  kClient = 1,   ///< RegisterDomainClientPriv(domain, flag)
  kStatus = 2,   ///< GetPowerStatus(domain)
  kValid = 3,    ///< IsPMUValid()
  kEnable = 4,   ///< PowerServiceEnable(flag)
  kResume = 5,   ///< Resume()
  kBase = 6,     ///< SetPMUBaseAddress(flag), straight to the service: 1 when taken.
};

/// "sbdraw" (operation, a, b) over a small semi-planar frame of the step's own.
enum class DrawOp : uint64_t {
  kClear = 0,    ///< Clears the frame (kFrameWidth x kFrameHeight) to 0.
  kFace = 1,     ///< Adds a node of one face, id a, stamped now, to channel b's kind-1 history.
  kLatest = 2,   ///< DrawLatestRect(kind 1, frame, channel a, stream b, tag 0).
  kLuma = 3,     ///< The luma byte at column a, row b.
  kMask = 4,     ///< overlayMask = a, overlayStream = b.
  kDisplay = 5,  ///< Stores an overlay of one entry (colour 1) for display a of channel 0.
  kShow = 6,     ///< Display(display a, channel 0, frame, stream 0, tag 0).
  /// Stores channel 0's saliency node (a 4 x 4 map of 128, stamped now) and draws it with the
  /// signed aspect gate a, 6-pixel cells at margin 0 in the top-left corner.
  kSaliency = 7,
};
inline constexpr uint32_t kFrameWidth = 64, kFrameHeight = 40;
/// The face of kFace and the entry of kDisplay, normalised.
inline constexpr float kBoxX = 0.25f, kBoxY = 0.25f, kBoxWidth = 0.5f, kBoxHeight = 0.5f;

/// A step's answer when the service does not exist.
inline constexpr uint64_t kNoService = 0x5E5E'0000;

}  // namespace graph_test::sb
