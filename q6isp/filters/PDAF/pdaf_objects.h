// Where the PDAF filter's objects and overlays lie: an ROI source's rectangle, normalised to the
// source's processing window, brought into a channel's sensor pixels through the processing-
// window domains (and, for another camera of a multi-camera group, its field of view); and the
// overlay of a result's focus rectangles on the channel's display.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

struct sROIDisplayNode;

namespace PDAF::objects {

/// Processing-window domains.
inline constexpr uint32_t kRawDomain = 0;
inline constexpr uint32_t kDisplayDomain = 6;
/// The face-detection input, where the neural face-and-body node and the saliency node lie.
inline constexpr uint32_t kDetectionDomain = 12;
/// Processing-window output sizes.
inline constexpr uint32_t kRawSize = 0;
inline constexpr uint32_t kDisplaySize = 2;
/// The display that the result's focus rectangles go to.
inline constexpr uint32_t kFocusDisplay = 1;

/// The output size that a domain's rectangles are normalised to (domains 6 to 14; else 0).
uint32_t WindowSizeKindOf(uint32_t domain);

/// Who looks (the frame's channel and its sensor) and whose rectangle it is (a camera, its
/// field-of-view scale towards the channel, and the domain of its window).
struct Mapping {
  size_t channel;
  const Sensor* sensor;
  size_t camera;
  float scale;
  uint32_t domain;
};

/// A rectangle of fractions of the source's window, in the channel's sensor pixels (not clipped).
/// Zero when a service cannot map it.
Rect MapObjectRect(const Mapping& mapping, float x, float y, float width, float height);

/// The overlay of the output's three focus rectangles (thousandths of the raw window) on the
/// channel's display, all but its time stamp: empty unless bit 0 of `mask` is set.
void MakeRecordedRois(size_t channel, uint32_t mask, const Output& output, sROIDisplayNode& node);

}  // namespace PDAF::objects
