// The focus region and the AF windows of a frame in image coordinates. The statistics give the
// windows in statistics units (decimated, and on some frames taken on the scaled input); these
// operations turn them into rectangles of processing-window domain 0, from which the channel's
// focus region, its matrix-mode window, the windows' normalised rectangles for the host and the
// display output, and the focus overlay of the channel's display are made.
//
// Normalised rectangles are thousandths of a reference size. Without the processing-window
// service a rectangle stays where the conversion put it and no size is known, so every
// normalised value is 0.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"

namespace q6isp {
struct _FE_3A_Stats_Q8;
struct sMetaData;
namespace wire {
struct sCIspMetaDataSharedAF;
}
}  // namespace q6isp

struct sCAFCameraFocusState;

namespace af {

/// How statistics units turn into image units: the domain they are in and the scale of each axis
/// (statistics units per image pixel).
struct StatsGeometry {
  uint32_t sourceDomain;
  float sx;
  float sy;
};

/// The geometry of the frame's statistics; `scaledInput` is the frame's flag that they were taken
/// on the scaled input.
[[nodiscard]] StatsGeometry StatsGeometryOf(const q6isp::_FE_3A_Stats_Q8& stats, bool scaledInput);

/// A statistics rectangle in the source domain's pixels: each value / scale + 0.5, truncated (a
/// zero scale gives 0).
[[nodiscard]] q6isp::wire::sBTRect StatsRectToImage(const StatsGeometry& geometry, int32_t x,
                                                    int32_t y, uint32_t width, uint32_t height);

/// The three rectangles as thousandths of the channel's domain-0 output size for the frame (+0.5,
/// truncated): what the result and the AF section carry when no phase-detection region holds.
[[nodiscard]] std::array<q6isp::wire::sCIspRectNormalized, 3> NormalisedFocusRegions(
    const sCAFCameraFocusState& r, uint32_t frameNumber);

/// The drawing styles of the overlay's three rectangles.
inline constexpr uint32_t kFocusOverlayStyle[3] = {8, 13, 17};
/// The overlay display that the focus regions are drawn on.
inline constexpr uint32_t kFocusOverlayDisplay = 2;

}  // namespace af

/// The channel's focus region, matrix-mode window region and auxiliary region, from the
/// secondary region, the main window (while phase detection has no data on a video focus-now) or
/// the union of the weighted windows. `meta` may be null.
void ComputeFocusRoi(const q6isp::_FE_3A_Stats_Q8& stats, const q6isp::sMetaData* meta,
                     sCAFCameraFocusState& r);

/// The window-layout flags and every window as thousandths of the domain-0 output size (into the
/// focus state and, when `afSection` is not null, the host's section) and, while the blur metric
/// is active, of display output 8.
void UpdatePyrAFWin(const q6isp::_FE_3A_Stats_Q8& stats, const q6isp::sMetaData* meta,
                    q6isp::wire::sCIspMetaDataSharedAF* afSection, sCAFCameraFocusState& r,
                    bool blurMActive);

/// Draws up to three focus rectangles (thousandths of domain 0) on the channel's overlay display.
/// 1 when a node was handed to the display, 0 without the services or the sizes.
[[nodiscard]] int RecordFocusRoi(uint32_t channel, uint32_t frameNumber,
                                 const q6isp::wire::sCIspRectNormalized rects[3]);
